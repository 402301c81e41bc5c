# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit ARM Linux (a Raspberry Pi's 64-bit OS, ARM laptops)
# with Debian's cross compiler and its multiarch :arm64 libraries
# (scripts/lib.sh's packages_arm64):
#
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The programs it makes run here under qemu-aarch64-static, which is the
# emulator CMake and CTest start them with.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(PELK_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${PELK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PELK_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PELK_CROSS_TRIPLE})

# The arm64 libraries sit beside the machine's own in /usr: everything is
# looked up under /, in ONLY mode, with the machine's library folders out of
# sight so that no x86-64 library can be taken for an arm64 one. Build tools
# are the machine's.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PELK_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)

find_program(PELK_QEMU_AARCH64 qemu-aarch64-static)
if(PELK_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PELK_QEMU_AARCH64})
endif()
