#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What scripts/debian_root.sh does with mounts below a root, on small tmpfs mounts in a folder
# whose name has a blank; needs root (exits 77, skipped, otherwise):
#     tests/test_root_mounts.sh <scripts/debian_root.sh>
# - remove_tree refuses while anything is mounted below the folder and keeps its files;
# - open_root unmounts what a killed run left mounted below a root that no run holds, mounts its
#   own, and unmounts everything when its script ends;
# - open_root refuses a root that another run holds, and leaves its mounts alone.
set -euo pipefail
source "$1"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: mounting needs root"
    exit 77
fi
tmp="$(mktemp -d)/a root"
mkdir -p "$tmp"
if ! mount -t tmpfs probe "$tmp" 2>/dev/null; then
    echo "SKIP: this system does not let us mount"
    rmdir "$tmp" "$(dirname "$tmp")"
    exit 77
fi
umount "$tmp"

holder=
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    local m
    while IFS= read -r m; do umount "$m" 2>/dev/null || umount -l "$m" || true; done \
        < <(mounts_below "$(dirname "$tmp")")
    rm -rf --one-file-system "$(dirname "$tmp")"
}
trap cleanup EXIT
failures=0
check() { # check <name> <command...>
    local name="$1"
    shift
    if "$@"; then
        echo "PASS: $name"
    else
        echo "FAIL: $name"
        failures=$((failures + 1))
    fi
}

# A run killed before its clean-up: its /proc and its bind mount of a folder with a file are left.
root="$tmp/root"
kept="$tmp/kept"
mkdir -p "$root" "$kept"
echo precious >"$kept/file"
leave_mounts() {
    mkdir -p "$root/proc" "$root/spectro"
    mount -t proc proc "$root/proc"
    mount --bind "$kept" "$root/spectro"
}
leave_mounts

refuses_removal() { ! remove_tree "$root" 2>/dev/null; }
check "remove_tree refuses while mounted" refuses_removal
check "remove_tree keeps the mounted files" test -f "$kept/file" -a -f "$root/spectro/file"

# Another run holds the root: refused, its mounts untouched.
(exec 9>"$root.lock" && flock 9 && exec sleep 60) &
holder=$!
for _ in $(seq 100); do
    flock -n "$root.lock" true || break
    sleep 0.05
done
out="$( (open_root "$root") 2>&1)" && status=0 || status=$?
check "a held root is refused" test "$status" -eq 1
check "the refusal names the lock" grep -q "Another run is using" <<<"$out"
check "a held root keeps its mounts" mountpoint -q "$root/spectro"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

# No run holds it: the leftovers are unmounted, the run mounts its own and unmounts them at the end.
inside="$( (open_root "$root" && mounts_below "$root") 2>&1)" && status=0 || status=$?
check "leftovers are unmounted and the root opened" test "$status" -eq 0
check "it says it unmounted leftovers" grep -q "unmounting what a stopped run left" <<<"$inside"
check "the run mounts /dev/pts" grep -qxF "$root/dev/pts" <<<"$inside"
check "the leftover bind mount is gone during the run" bash -c '! grep -qxF "$1" <<<"$2"' _ \
    "$root/spectro" "$inside"
nothing_mounted() { ! mounted_below "$root"; }
check "nothing is mounted below the root after the run" nothing_mounted
check "the folder that was bind-mounted keeps its file" test -f "$kept/file"

# Once nothing is mounted, the root goes; the folder that was mounted in it stays.
removes() { remove_tree "$root" && test ! -e "$root"; }
check "remove_tree removes an unmounted root" removes
check "what was mounted in it survives" test -f "$kept/file"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
