#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Release build and makes the Debian packages for this machine's architecture or for
# another one:
#     ./package.sh          build/spectrophotometer_1.0.0-1+deb12_amd64.deb (on an amd64 machine)
#                           build/spectrophotometer_1.0.0+git20261217.56aabf1-1+deb12_amd64.deb
#                           between releases: a snapshot of the commit (scripts/version.sh)
#     ./package.sh arm64    build-arm64/spectrophotometer_1.0.0-1+deb12_arm64.deb (64-bit Pi)
#     ./package.sh armhf    build-armhf/spectrophotometer_1.0.0-1+deb12_armhf.deb (32-bit Pi)
# and next to each, spectrophotometer-virtual-instrument_<version>_<arch>.deb. The revision
# (+deb12) names the Debian release built on.
# Install with: sudo apt install ./build/<file>.deb
set -euo pipefail
EXTRA_PACKAGES=(dpkg-dev file) # dpkg-shlibdeps computes the dependencies; CPack needs file
source "$(dirname "$0")/scripts/setup.sh"
source "$root_dir/scripts/target.sh"
select_target "${1:-}"
# The same commit gives the same bytes: every time stamp in the packages is the commit's.
source "$root_dir/scripts/version.sh"
commit_time "$root_dir"
# PACKAGES_ONLY=1: a build folder that makes packages and nothing else (no tests, no benchmarks).
only=()
[ "${PACKAGES_ONLY:-0}" != 1 ] || only=(-DBUILD_TESTING=OFF -DSPECTRO_BENCH=OFF)
# Between releases, a snapshot: 1.0.0+git20261217.56aabf1-1+deb12 (scripts/version.sh).
snapshot="$(snapshot_of "$root_dir")"
configure_and_build ${target_args[@]+"${target_args[@]}"} ${only[@]+"${only[@]}"} \
    "-DSPECTRO_SNAPSHOT=$snapshot"

rm -f "$build_dir"/spectrophotometer*_*.deb
pack_debs "$target" "$build_dir" "$build_dir"
