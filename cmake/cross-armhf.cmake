# Cross build for Debian's armhf architecture with Debian's cross compiler
# (g++-arm-linux-gnueabihf) and the armhf libraries of a multiarch system (libncurses-dev:armhf,
# libgtest-dev:armhf). Tests run under qemu-user (qemu-arm).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
# Programs of the build host (python3, the shell); libraries and headers of
# the target, found in its multiarch directories.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
