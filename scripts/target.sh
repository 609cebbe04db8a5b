#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/cross.sh after scripts/setup.sh, and by the packages' scripts.
# select_target <arch> picks the Debian architecture to build for (empty: this machine's). For
# another one it installs the cross compiler, the target's libraries from Debian's multiarch
# packages and qemu's user-mode emulator, moves the build to build-<arch>/ (unless BUILD_DIR is
# set; $BUILD_SUFFIX follows the architecture) and puts the toolchain file into target_args, for
# configure_and_build.

# The target's side of setup.sh's packages: what the program, the tests and the virtual
# instrument link.
# Not "apt-get build-dep -a <arch>": apt asks for the Build-Depends that are Arch: all without
# Multi-Arch: foreign (avr-libc, arduino-core-avr, locales) of the target's architecture, which
# no archive has, where dpkg-checkbuilddeps, which dpkg-buildpackage runs, takes them as they are.
target_packages=(qt6-base-dev qt6-qpa-plugins libboost-math-dev libsimavr-dev libelf-dev pkgconf)

# arch_dir <name> <arch>: the folder <name>/ for this machine's architecture and <name>-<arch>/
# for another, followed by $BUILD_SUFFIX (build-deb-arm64-debian13/).
arch_dir() {
    local dir="$root_dir/$1"
    [ "$2" = "$(dpkg --print-architecture)" ] || dir+="-$2"
    echo "$dir${BUILD_SUFFIX:-}"
}

# The build folder for an architecture: $BUILD_DIR when set, else build/ or build-<arch>/.
target_build_dir() {
    if [ -n "${BUILD_DIR:-}" ]; then echo "$BUILD_DIR"; else arch_dir build "$1"; fi
}

# The folder of scripts/debian_package.sh's packages for an architecture: build-deb/ or
# build-deb-<arch>/.
deb_dir() { arch_dir build-deb "$1"; }

# target_tools <arch> sets triplet and qemu, the GNU triplet and user-mode emulator that the
# toolchain files name; both are empty for this machine's own architecture.
target_tools() {
    case "$1" in
        "$(dpkg --print-architecture)") triplet="" qemu="" ;;
        arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
        armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
        *)
            echo "Unknown target $1: $(dpkg --print-architecture) (this machine), arm64, armhf" >&2
            exit 2
            ;;
    esac
}

select_target() {
    target="${1:-$(dpkg --print-architecture)}"
    target_args=()
    target_tools "$target"
    [ -n "$qemu" ] || return 0
    if ! dpkg --print-foreign-architectures | grep -x "$target" >/dev/null; then
        echo "Adding the $target architecture to dpkg"
        apt_locked dpkg --add-architecture "$target"
    fi
    need_packages "g++-$triplet"
    # The build and the tests name the emulator (CMAKE_CROSSCOMPILING_EMULATOR, check_package.sh's
    # "$qemu -L /"): qemu-user-binfmt, which qemu-user recommends, would make this machine run
    # every foreign binary under qemu, and nothing needs that.
    need_packages --no-install-recommends qemu-user
    # What the target's libraries recommend is not needed to build, and some of it (libsimavr-dev
    # recommends build-essential) would replace the host's compiler.
    need_packages --no-install-recommends "${target_packages[@]/%/:$target}"
    command -v "$qemu" >/dev/null || { echo "qemu-user installed no $qemu" >&2; exit 1; }
    build_dir="$(target_build_dir "$target")"
    target_args=("-DCMAKE_TOOLCHAIN_FILE=$root_dir/cmake/toolchain-$target.cmake")
}
