#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run.sh, test.sh and bench.sh: installs what the build needs and is missing
# (debian/control's Build-Depends, and git, which names snapshots), through sudo when not root,
# then configure_and_build configures and builds the Release build in build/.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root_dir/build}"
source "$root_dir/scripts/packages.sh"
need_build_deps "$root_dir"
need_packages git

# configure_and_build [cmake options]: every target, or those in build_targets when it is set (the
# preset configures the tests); with SETUP_ONLY=1 it ends the script instead.
configure_and_build() {
    [ "${SETUP_ONLY:-0}" != 1 ] || { echo "== what the build needs is there"; exit 0; }
    cmake -S "$root_dir" --preset release -B "$build_dir" "$@" # CMakePresets.json
    cmake --build "$build_dir" -j2 ${build_targets[@]+--target "${build_targets[@]}"}
}
