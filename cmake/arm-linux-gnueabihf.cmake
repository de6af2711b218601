# Cross-builds 32-bit ARM (armhf: ARMv7, hard float) programs with Debian's
# g++-arm-linux-gnueabihf, run under qemu-user:
#   cmake -S . -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake
# Its time_t and off_t have 32 bits unless asked otherwise (see
# CMakeLists.txt), so it reads the clock through glibc's __time64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(target_triplet arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${target_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${target_triplet}-g++)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${target_triplet})

set(CMAKE_FIND_ROOT_PATH /usr/${target_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
