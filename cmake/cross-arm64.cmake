# Cross build for Debian's arm64 architecture with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 libraries of a multiarch system (libncurses-dev:arm64,
# libgtest-dev:arm64). Tests run under qemu-user (qemu-aarch64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
# Programs of the build host (python3, the shell); libraries and headers of
# the target, found in its multiarch directories.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
