# Cross-builds 32-bit x86 (i386) programs with Debian's g++-i686-linux-gnu:
#   cmake -S . -B build-i386 --toolchain cmake/i686-linux-gnu.cmake
# They run on an x86-64 machine as native 32-bit processes through the
# target's own loader and libraries. Not under qemu-i386: that emulates the
# system calls with 64-bit ones and so hides what a real 32-bit process meets,
# such as EOVERFLOW on a file past 2 GiB.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(target_triplet i686-linux-gnu)
set(CMAKE_C_COMPILER ${target_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${target_triplet}-g++)

set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/${target_triplet}/lib/ld-linux.so.2 --library-path /usr/${target_triplet}/lib)

set(CMAKE_FIND_ROOT_PATH /usr/${target_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
