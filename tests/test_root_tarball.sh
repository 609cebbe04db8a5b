#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How scripts/debian_root.sh makes and keeps the roots' tarballs, in a scratch folder with a slow
# stand-in for mmdebstrap (no network). Needs root, and fails without it (tests/CMakeLists.txt
# registers it only where the build runs as root):
#     tests/test_root_tarball.sh <scripts/debian_root.sh>
# - two runs at once make a tarball once, and nobody sees it half made;
# - what was made is used again only while it is whole, fresh and made from today's sources;
# - a folder of roots that others could change is refused.
set -euo pipefail
library="$(realpath "$1")"
# shellcheck source=../scripts/debian_root.sh
source "$library"

if [ "$(id -u)" -ne 0 ]; then
    echo "the roots' folder must be root's: this needs root" >&2
    exit 1
fi
need_packages() { :; }

scratch="$(mktemp -d)/a folder"
roots="$scratch/roots"
fake="$scratch/fake"
mkdir -p "$roots" "$fake/usr/bin"
cp "$(command -v env)" "$fake/usr/bin/env"
trap 'rm -rf "$(dirname "$scratch")"' EXIT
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
temporaries() { compgen -G "$roots/*.tmp" || true; }

# Two runs at once, with a maker that takes its time and writes the tarball in parts.
made="$scratch/made"
root_sources() { echo "deb fake-archive $1 main"; }
debian_mmdebstrap() {
    echo "$1" >>"$made"
    echo half >"$2"
    sleep 2
    tar -C "$fake" -cf "$2" .
}
whole_tarball() { [ ! -e "$1" ] || tar -tf "$1" 2>/dev/null | grep -x './usr/bin/env' >/dev/null; }
watch() { # watch <path> <test>: fails when the path is seen failing the test while runs go on
    local seen=0
    while [ -n "$(jobs -r)" ]; do
        "$2" "$1" || seen=1
        sleep 0.02
    done
    return "$seen"
}
tarball="$roots/bookworm.tar"
(root_tarball bookworm "$tarball") &
(root_tarball bookworm "$tarball") &
check "two makers at once: the tarball is never seen half made" watch "$tarball" whole_tarball
wait
check "it is made once" test "$(grep -c bookworm "$made")" -eq 1
check "and whole" whole_tarball "$tarball"
check "no temporary is left" test -z "$(temporaries)"

# A maker killed halfway (SIGKILL, as a CI timeout sends) leaves a temporary, never a tarball;
# the next run makes it whole.
rm -f "$tarball"* && : >"$made"
setsid bash -c 'source "$0"; root_sources() { echo "deb fake-archive $1 main"; }
    debian_mmdebstrap() { echo half >"$2"; exec sleep 60; }
    root_tarball bookworm "$1"' "$library" "$tarball" &
killed=$!
for _ in $(seq 200); do [ -z "$(temporaries)" ] || break; sleep 0.05; done
kill -KILL -- "-$killed" && wait "$killed" 2>/dev/null || true
check "the killed maker left no tarball" test ! -e "$tarball"
root_tarball bookworm "$tarball" >/dev/null 2>&1 || true
check "the next run makes it whole" whole_tarball "$tarball"
check "and leaves no temporary" test -z "$(temporaries)"

# What was made is used again only while it is whole, fresh and made from today's sources.
made_again() { # made_again <what was done to it>: the next run makes the tarball again
    local before
    before="$(grep -c bookworm "$made")"
    root_tarball bookworm "$tarball" >/dev/null 2>&1 || return
    [ "$(grep -c bookworm "$made")" -eq $((before + 1)) ] && whole_tarball "$tarball"
}
check "taken as it is when nothing changed" test "$(root_tarball bookworm "$tarball" 2>&1 &&
    grep -c bookworm "$made")" = 1
echo >>"$tarball"
check "a changed tarball is made again" made_again
touch -d '2 days ago' "$tarball.sources"
check "one made two days ago is made again" made_again
root_sources() { echo "deb other-archive $1 main"; }
check "one made from other sources is made again" made_again
chmod g+w "$tarball"
check "one that others may write is made again" made_again
chown nobody "$roots"
status=0
out="$( (root_tarball bookworm "$tarball") 2>&1)" || status=$?
check "a folder of roots that is not root's is refused" test "$status" -ne 0
check "and says why" grep -q "Roots are kept only in a folder that root alone can change" <<<"$out"
chown root "$roots"
root_sources() { echo "deb fake-archive $1 main"; }

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
