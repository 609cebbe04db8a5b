# SPDX-License-Identifier: GPL-3.0-or-later
# 64-bit Windows, from Debian's mingw-w64 (the POSIX threads flavour, which C++'s std::thread and
# Qt need), for Qt's base and for the program (scripts/windows.sh):
#     cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-windows.cmake -DCMAKE_PREFIX_PATH=<Qt for Windows>
# Programs (moc, rcc and the like) are this machine's; libraries, headers and CMake packages are
# the target's alone: mingw-w64's, and those under CMAKE_PREFIX_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
# The Qt named in CMAKE_PREFIX_PATH counts as the target's too.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
