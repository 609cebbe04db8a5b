#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How scripts/debian_root.sh makes, locks, runs in and removes roots, on a tiny root of the host's
# bash and sleep in a scratch folder (no network: mmdebstrap is replaced by a slow stand-in). Needs
# root and namespaces, and fails without them (tests/CMakeLists.txt registers it only where the
# build finds both):
#     tests/test_root_mounts.sh <scripts/debian_root.sh>
# - a run killed with SIGKILL while its command runs leaves nothing mounted on the host, and the
#   next run removes its copy, but not while anything of the killed run still lives;
# - two runs at once make a root once, and nobody sees it half made;
# - a folder that is not a root made by the scripts is refused and left as it was.
set -euo pipefail
library="$(realpath "$1")"
# shellcheck source=../scripts/debian_root.sh
source "$library"

if [ "$(id -u)" -ne 0 ]; then
    echo "mounting needs root" >&2
    exit 1
fi
if ! unshare --mount --propagation private --pid --fork mount -t tmpfs probe /mnt 2>/dev/null; then
    echo "this system does not give us mount and PID namespaces" >&2
    exit 1
fi
need_packages() { :; }

scratch="$(mktemp -d)/a folder"
roots="$scratch/roots"
checkout="$scratch/checkout"
fake="$scratch/fake"
mkdir -p "$roots" "$checkout" "$fake"/{proc,dev,etc,root}
echo precious >"$checkout/file"
for program in bash env sleep; do
    for f in "$(command -v "$program")" $(ldd "$(command -v "$program")" | grep -o '/[^ ]*'); do
        cp --parents -L "$f" "$fake"
    done
done
mkdir -p "$fake/usr/bin"
[ -e "$fake/usr/bin/env" ] || cp "$(command -v env)" "$fake/usr/bin/env"
tarball="$roots/trixie.tar"
tar -C "$fake" -cf "$tarball" .

pids=()
cleanup() {
    local p
    for p in ${pids[@]+"${pids[@]}"}; do kill -KILL "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "$(host_mounts)" ]; then
        echo "$(dirname "$scratch") is left: something is mounted in it" >&2
    else
        rm -rf --one-file-system "$(dirname "$scratch")"
    fi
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
# Mount points in mountinfo write a blank as \040.
host_mounts() { awk -v d="${scratch// /\\\\040}" 'index($5, d) == 1' /proc/self/mountinfo; }
nothing_mounted() { [ -z "$(host_mounts)" ]; }
temporaries() { compgen -G "$roots/*.tmp.*" || true; }
wait_for() { # wait_for <command...>: up to 10 s
    local _
    for _ in $(seq 200); do
        ! "$@" || return 0
        sleep 0.05
    done
    return 1
}
# A run as check_install.sh makes it, in a session of its own, its command waiting in the root.
start_run() {
    rm -f "$checkout/ready"
    setsid bash -c 'source "$0"; set -euo pipefail; trap close_copy EXIT
        open_copy "$1"
        run_in_root "$temporary/root" "$2" bash -c \
            "echo \"\$(</proc/self/mountinfo)\" >/spectro/mounts; : >/spectro/ready; exec sleep 60"
        ' "$library" "$tarball" "$checkout" &
    run=$!
    pids+=("$run")
    wait_for test -f "$checkout/ready" || echo "the run did not start its command"
}
unshare_of() { # unshare_of <pid>: the unshare that process started
    local s
    for s in /proc/[0-9]*/status; do
        awk -v p="$1" '/^Name:/ { n = $2 } /^PPid:/ { f = ($2 == p && n == "unshare") }
            END { exit !f }' "$s" 2>/dev/null && basename "$(dirname "$s")"
    done
    return 0
}
next_run() { (open_copy "$tarball" && close_copy) 2>&1; }

# SIGKILL to the whole run, as a CI timeout does.
start_run
check "the run's command sees /proc mounted" grep -q ' /proc ' "$checkout/mounts"
check "the run's command sees /spectro mounted" grep -q ' /spectro ' "$checkout/mounts"
check "nothing of the run is mounted on the host while it runs" nothing_mounted
kill -KILL -- "-$run" || true
wait "$run" 2>/dev/null || true
left="$(temporaries)"
check "the killed run left its copy" test -n "$left"
check "nothing is mounted on the host after SIGKILL" wait_for nothing_mounted
check "the copy is free once all of the run has ended" wait_for flock -n "$left" true
out="$(next_run)" || true
check "the next run removes the killed run's copy" test -z "$(temporaries)"
check "and says so" grep -qF "removing $left" <<<"$out"
check "the folder mounted at /spectro keeps its file" grep -qx precious "$checkout/file"

# SIGKILL to the script alone: what it started goes on, and so does the copy it uses.
start_run
namespace="$(unshare_of "$run")"
kill -KILL "$run" || true
wait "$run" 2>/dev/null || true
left="$(temporaries)"
check "the killed script's command still runs" kill -0 "$namespace"
check "its mounts are not on the host" nothing_mounted
next_run >/dev/null || true
check "the next run leaves the copy in use alone" test "$(temporaries)" = "$left"
check "the copy in use keeps its files" test -f "$left/root/usr/bin/env"
[ -z "$namespace" ] || kill -KILL "$namespace"
check "nothing is mounted on the host once it ends" wait_for nothing_mounted
# SIGKILL is sent, not yet done: the copy stays locked until the command in the root has ended.
check "the copy is free once the command in it has ended" wait_for flock -n "$left" true
next_run >/dev/null || true
check "the run after that removes the copy" test -z "$(temporaries)"

# The command's status and its clean environment.
mkdir "$scratch/plain" && tar -C "$scratch/plain" -xf "$tarball"
status=0
run_in_root "$scratch/plain" "" bash -c 'exit 3' || status=$?
check "the command's status comes back" test "$status" -eq 3
out="$(SECRET=1 run_in_root "$scratch/plain" "" NAME=x bash -c 'echo "$NAME $HOME ${SECRET-}"')" || true
check "only what is named reaches the command" test "$out" = "x /root "

# Two runs at once, with a maker that takes its time and writes the root in parts.
made="$scratch/made"
root_sources() { echo "deb fake-archive $1 main"; }
debian_mmdebstrap() {
    echo "$1" >>"$made"
    if [ "${3:-}" = --format=tar ]; then
        echo half >"$2"
        sleep 2
        tar -C "$fake" -cf "$2" .
    else
        cp -a "$fake/etc" "$2/"
        sleep 2
        cp -a "$fake/." "$2/"
    fi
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

build="$roots/debian13"
whole_root() { [ ! -e "$1" ] || { [ -f "$1/.spectro-root" ] && [ -x "$1/usr/bin/env" ]; }; }
(build_root trixie "$build") &
first=$!
# The root is unpacked from a tarball made first, while the run holds the root's lock.
wait_for compgen -G "$roots/trixie.tar.tmp.*" >/dev/null || true
status=0
out="$( (build_root trixie "$build") 2>&1)" || status=$?
check "a second run while the root is made is refused" test "$status" -eq 1
check "the refusal names the lock" grep -q "Another run is using" <<<"$out"
check "the root is never seen half made" watch "$build" whole_root
wait "$first" || true
check "the root is whole once made" test "$(cat "$build/.spectro-root")" = trixie
out="$( (build_root trixie "$build" && run_in_root "$build" "$checkout" bash -c \
    'echo "$(</spectro/file) $(</.spectro-root)"') 2>&1)" || true
check "a later run takes it as it is" test "$(grep -c trixie "$made")" -eq 1
check "and runs in it" test "$out" = "precious trixie"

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

# Folders that are not roots made by the scripts.
listing() { find "$1" -printf '%p %T@ %s %m\n' | sort; }
for name in notroot bookworm-root; do
    folder="$roots/$name"
    mkdir -p "$folder/etc"
    echo keep >"$folder/etc/file"
    [ "$name" = notroot ] || echo bookworm >"$folder/.spectro-root"
    touch -d '2001-01-01' "$folder/etc/file" "$folder/etc" "$folder"
    before="$(listing "$folder")"
    status=0
    out="$( (build_root trixie "$folder") 2>&1)" || status=$?
    check "$name: refused" test "$status" -eq 1
    check "$name: says why" grep -q "is not a Debian trixie root" <<<"$out"
    check "$name: left as it was" test "$(listing "$folder")" = "$before"
    check "$name: nothing made" test "$(grep -c trixie "$made")" -eq 1
done

check "nothing of the test is mounted on the host" nothing_mounted
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
