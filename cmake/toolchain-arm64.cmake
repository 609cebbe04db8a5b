# SPDX-License-Identifier: GPL-3.0-or-later
# 64-bit ARM (arm64: Raspberry Pi 3, 4 and 5 with a 64-bit system), from Debian's multiarch
# packages: debian/rules gives it to sbuild's cross build
# (scripts/debian_package.sh <release> arm64).
set(SPECTRO_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SPECTRO_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
