#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run.sh, test.sh and bench.sh: installs what is missing (Debian/Ubuntu packages,
# through sudo when not root), then configures and builds the Release build in build/.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# BUILD_SUFFIX tells the builds of another system apart (scripts/debian13.sh: build-debian13/).
build_dir="${BUILD_DIR:-$root_dir/build${BUILD_SUFFIX:-}}"

source "$root_dir/scripts/packages.sh"

base_packages=(cmake ninja-build g++ pkg-config git libboost-math-dev
    qt6-base-dev qt6-charts-dev qt6-serialport-dev qt6-qpa-plugins fonts-dejavu-core cmark-gfm
    gcc-avr binutils-avr avr-libc arduino-core-avr libsimavr-dev libelf-dev)
need_packages "${base_packages[@]}" ${EXTRA_PACKAGES[@]+"${EXTRA_PACKAGES[@]}"}

# configure_and_build [cmake options]: every target, or only those in build_targets when it is set.
# With SETUP_ONLY=1 it ends the script instead: what the build needs is installed (CI fetches
# packages ahead of the builds that need them; check_package.sh, check_libcxx.sh and fuzz.sh stop
# there too).
configure_and_build() {
    if [ "${SETUP_ONLY:-0}" = 1 ]; then
        echo "== what the build needs is installed (SETUP_ONLY=1: nothing built)"
        exit 0
    fi
    cmake -S "$root_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build_dir" -j2 ${build_targets[@]+--target "${build_targets[@]}"}
}
