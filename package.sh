#!/usr/bin/env bash
# Builds the Release build and makes the Debian package in build/, for example
# build/spectrophotometer_1.0.0-1_amd64.deb. Install it with: sudo apt install ./build/<file>.deb
set -euo pipefail
EXTRA_PACKAGES=(dpkg-dev file) # dpkg-shlibdeps computes the dependencies; CPack needs file
source "$(dirname "$0")/scripts/setup.sh"
configure_and_build

rm -f "$build_dir"/spectrophotometer_*.deb
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir" -G DEB
