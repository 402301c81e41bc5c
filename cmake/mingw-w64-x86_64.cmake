# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-win32):
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=/path/to/freeglut
#
# where /path/to/freeglut holds a static freeglut built with this same file
# (scripts/windows-freeglut makes one).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELK_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PELK_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${PELK_MINGW_TRIPLE}-windres)

# Libraries and headers come only from the Windows side (the mingw runtime
# and the prefixes given); build tools are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PELK_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
