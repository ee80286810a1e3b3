# Cross build for one of Debian's ARM architectures, SGPT_CROSS_ARCH arm64 or
# armhf, with Debian's cross compiler (g++-aarch64-linux-gnu,
# g++-arm-linux-gnueabihf) and the target's libraries from a multiarch system
# (libncurses-dev:ARCH, libgtest-dev:ARCH). Tests run under qemu-user.
# CMake's own test compilations read this file again: they are given the
# architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SGPT_CROSS_ARCH)
if(SGPT_CROSS_ARCH STREQUAL "arm64")
  set(triple aarch64-linux-gnu)
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
elseif(SGPT_CROSS_ARCH STREQUAL "armhf")
  set(triple arm-linux-gnueabihf)
  set(CMAKE_SYSTEM_PROCESSOR arm)
else()
  message(FATAL_ERROR "SGPT_CROSS_ARCH is arm64 or armhf, not '${SGPT_CROSS_ARCH}'")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
# Programs of the build host (python3, the shell); libraries and headers of
# the target, found in its multiarch directories.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
