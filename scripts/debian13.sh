#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and runs every test (./test.sh) inside a Debian 13 (trixie, Qt 6.8) root made
# with mmdebstrap from the Debian archive this machine's apt uses ($DEBIAN13_MIRROR or
# $DEBIAN_MIRROR to take another). Needs root. The root is kept in $DEBIAN13_ROOT (default
# /var/tmp/spectro-roots/debian13) and reused by later runs; the build goes to build-debian13/,
# and a cross build's to build-<arch>-debian13/ (scripts/debian13.sh scripts/cross.sh arm64).
# With arguments, runs them in the source tree inside the root instead of ./test.sh.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${DEBIAN13_ROOT:-/var/tmp/spectro-roots/debian13}"
export DEBIAN_MIRROR="${DEBIAN13_MIRROR:-${DEBIAN_MIRROR:-}}"

source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/debian_root.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "debian13.sh must run as root (mmdebstrap, mount, chroot)" >&2
    exit 1
fi

build_root trixie "$target"
[ $# -gt 0 ] || set -- ./test.sh
echo "== on Debian 13: $*"
# The compilers' cache of the caller's builds (ccache), when they use one, serves these too.
cache=()
if [ -n "${CCACHE_DIR:-}" ] && [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ]; then
    root_ccache="$CCACHE_DIR"
    cache=(CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR=/spectro
        CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
run_in_root "$target" "$root_dir" BUILD_SUFFIX=-debian13 QT_QPA_PLATFORM=offscreen \
    ${cache[@]+"${cache[@]}"} bash -c 'cd /spectro && exec "$@"' bash "$@"
