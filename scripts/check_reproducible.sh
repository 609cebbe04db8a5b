#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds this machine's packages a second time, from scratch in a fresh folder, and checks that
# they are the same bytes as those package.sh left in build/: the same commit gives the same
# packages, wherever and whenever it is built (every time stamp is the commit's). A difference
# is explained with diffoscope and fails.
#     scripts/check_reproducible.sh
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"

first=("$root_dir"/build/spectrophotometer*_*.deb)
[ -f "${first[0]}" ] || { echo "no packages in build/: run ./package.sh first" >&2; exit 1; }
again="$(mktemp -d)"
trap 'rm -rf "$again"' EXIT
PACKAGES_ONLY=1 BUILD_DIR="$again" "$root_dir/package.sh" >"$again.log" 2>&1 ||
    { tail -n 40 "$again.log"; rm -f "$again.log"; exit 1; }
rm -f "$again.log"

failed=0
for deb in "${first[@]}"; do
    name="$(basename "$deb")"
    [ -f "$again/$name" ] || { echo "the second build made no $name" >&2; failed=1; continue; }
    a="$(sha256sum <"$deb" | cut -d' ' -f1)"
    b="$(sha256sum <"$again/$name" | cut -d' ' -f1)"
    if [ "$a" = "$b" ]; then
        echo "$name: the same bytes twice ($a)"
    else
        echo "$name differs between two builds of the same commit:" >&2
        need_packages diffoscope-minimal
        diffoscope "$deb" "$again/$name" | head -n 200 >&2 || true
        failed=1
    fi
done
exit "$failed"
