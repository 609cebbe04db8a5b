# SPDX-License-Identifier: GPL-3.0-or-later
# 32-bit ARM with hardware floating point (armhf: Raspberry Pi 2 and later with a 32-bit
# system), from Debian's multiarch packages: debian/rules gives it to sbuild's cross build
# (scripts/debian_package.sh <release> armhf).
set(SPECTRO_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SPECTRO_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
