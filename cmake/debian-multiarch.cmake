# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the cross toolchain files: the target's compiler, libraries and Qt come from Debian's
# multiarch packages (g++-<triplet>, qt6-base-dev:<arch>, ...), installed next to the host's, so
# the sysroot is the host's own /. That / is the root of sbuild's cross build (debian/rules, for
# scripts/debian_package.sh <release> arm64|armhf), where sbuild installs them from the
# Build-Depends.
# Expects SPECTRO_CROSS_TRIPLET, CMAKE_SYSTEM_PROCESSOR and SPECTRO_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${SPECTRO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SPECTRO_CROSS_TRIPLET}-g++)
# The target's .pc files live in /usr/lib/<triplet>/pkgconfig, which only this wrapper reads.
set(PKG_CONFIG_EXECUTABLE ${SPECTRO_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "")

# moc, rcc and uic are the host's (qt6-base-dev-tools).
set(QT_HOST_PATH /usr CACHE PATH "")

# Programs the build runs (icon-sizes) and the tests run under user-mode emulation, with the
# target's libraries found through the multiarch paths below the host's /.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SPECTRO_CROSS_QEMU} -L /)

# Tools are the host's; libraries, headers and packages are looked up as usual, in / with the
# target's multiarch folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
