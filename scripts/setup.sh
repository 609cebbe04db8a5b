#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run.sh, test.sh and bench.sh: installs what is missing (Debian/Ubuntu packages,
# through sudo when not root), then configures and builds the Release build in build/.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# BUILD_SUFFIX tells the builds of another system apart (scripts/debian13.sh: build-debian13/).
build_dir="${BUILD_DIR:-$root_dir/build${BUILD_SUFFIX:-}}"

source "$root_dir/scripts/packages.sh"

# need_qt_6_4: stops with a clear message when the Qt 6 installed, or else the one apt would
# install, is older than 6.4 (CMakeLists.txt asks for 6.4). Before the install when apt already
# knows the version, so that an older system stops before the long install, and again after it.
need_qt_6_4() {
    local version
    version="$(LC_ALL=C apt-cache policy qt6-base-dev 2>/dev/null | awk '
        !found && ($1 == "Installed:" || $1 == "Candidate:") && $2 != "(none)" {
            print $2; found = 1
        }' || true)"
    if [ -n "$version" ] && dpkg --compare-versions "$version" lt 6.4~; then
        echo "This system's Qt is $version (qt6-base-dev), older than the Qt 6.4 the program" \
            "needs. It builds on Debian 12 and 13, Ubuntu 24.04 and later, and Raspberry Pi OS" \
            "on Debian 12 or 13." >&2
        exit 1
    fi
}

need_qt_6_4
# What the build and its tests need is debian/control's Build-Depends; git names snapshots.
need_build_deps "$root_dir"
need_packages git
need_qt_6_4

# configure_and_build [cmake options]: every target, or only those in build_targets when it is set.
# With SETUP_ONLY=1 it ends the script instead: what the build needs is installed (CI fetches
# packages ahead of the builds that need them; check_package.sh, check_libcxx.sh and fuzz.sh stop
# there too). The tests are always configured: a folder whose cache says BUILD_TESTING=OFF gets
# its tests back.
configure_and_build() {
    if [ "${SETUP_ONLY:-0}" = 1 ]; then
        echo "== what the build needs is installed (SETUP_ONLY=1: nothing built)"
        exit 0
    fi
    cmake -S "$root_dir" --preset release -B "$build_dir" "$@" # CMakePresets.json
    cmake --build "$build_dir" -j2 ${build_targets[@]+--target "${build_targets[@]}"}
}
