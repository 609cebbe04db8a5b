#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the build's Debian packages for an architecture (this machine's by default) a second time,
# later, into another folder, under another time zone and umask, and checks that they are the
# same bytes as those package.sh left in the build folder: nothing of when or where they are packed
# reaches the packages (every time stamp is the commit's). A difference is explained with
# diffoscope and fails. check_package.sh runs this after its checks.
#     scripts/check_reproducible.sh [arm64|armhf]
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/target.sh"
source "$root_dir/scripts/version.sh"

target="${1:-$(dpkg --print-architecture)}"
build_dir="$(target_build_dir "$target")"
first=("$build_dir"/spectrophotometer*_"$target".deb)
if [ "${#first[@]}" -ne 2 ] || [ ! -f "${first[0]}" ]; then
    echo "expected the two packages for $target in $build_dir: run ./package.sh first" >&2
    exit 1
fi
again="$(mktemp -d "${TMPDIR:-/tmp}/packed again.XXXXXX")"
trap 'rm -rf "$again"' EXIT
commit_time "$root_dir"
sleep 1 # a second later at least, so that every file packed has another time stamp
(umask 002 && TZ=Pacific/Kiritimati pack_debs "$target" "$build_dir" "$again") \
    >"$again/pack.log" 2>&1 || { cat "$again/pack.log" >&2; exit 1; }

failed=0
for deb in "${first[@]}"; do
    name="$(basename "$deb")"
    [ -f "$again/$name" ] || { echo "the second pack made no $name" >&2; failed=1; continue; }
    a="$(sha256sum <"$deb" | cut -d' ' -f1)"
    b="$(sha256sum <"$again/$name" | cut -d' ' -f1)"
    if [ "$a" = "$b" ]; then
        echo "$name: the same bytes when packed again ($a)"
    else
        echo "$name differs when packed again:" >&2
        need_packages diffoscope-minimal
        diffoscope "$deb" "$again/$name" | head -n 200 >&2 || true
        failed=1
    fi
done
exit "$failed"
