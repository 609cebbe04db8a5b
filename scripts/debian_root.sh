#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/debian13.sh and scripts/check_install.sh (after scripts/packages.sh): Debian
# roots made with debootstrap, and commands run inside them with /proc and /dev mounted. Needs
# root.

# mounts_below <folder>: the mount points on the folder or below it, deepest first, one a line,
# as this process sees the mounts (mount points in /proc/self/mountinfo escape blanks and
# backslashes).
mounts_below() {
    local dir
    dir="$(realpath -m "$1")"
    awk -v dir="$dir" '
        function unescape(p) {
            gsub(/\\040/, " ", p); gsub(/\\011/, "\t", p); gsub(/\\012/, "\n", p)
            gsub(/\\134/, "\\", p)
            return p
        }
        { p = unescape($5); if (p == dir || index(p, dir "/") == 1) print length(p) "\t" p }
        ' /proc/self/mountinfo | sort -rn | cut -f2-
}

# mounted_below <folder>: true when anything is mounted on the folder or below it.
mounted_below() {
    [ -n "$(mounts_below "$1")" ]
}

# remove_tree <folder>: removes a root or its copy, never what is mounted in it. Refuses while
# anything is mounted below it, and stays on the folder's file system whatever happens meanwhile.
remove_tree() {
    if mounted_below "$1"; then
        echo "Something is still mounted below $1; it is not removed. Unmount it, then remove it" \
            "with rm -rf --one-file-system" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}

# debian_archive [apt folder] [codename]: the address of the archive this machine's apt installs
# its release from (apt folder /etc/apt, codename this system's). It reads the sources as apt
# does, sources.list first, then sources.list.d/ by name, one-line "deb" entries (.list) and
# deb822 stanzas (.sources, "Enabled: no" skipped), and takes the first source of binary
# packages with the component main whose suite is the codename itself, not its -updates or
# -security; failing that, one whose suite is an alias (stable, testing, unstable, sid).
debian_archive() {
    local etc="${1:-/etc/apt}" codename="${2:-}" files=() f
    if [ -z "$codename" ] && [ -r /etc/os-release ]; then
        codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    fi
    [ ! -f "$etc/sources.list" ] || files+=("$etc/sources.list")
    for f in "$etc"/sources.list.d/*; do
        case "$f" in *.list | *.sources) [ ! -f "$f" ] || files+=("$f") ;; esac
    done
    [ "${#files[@]}" -gt 0 ] && awk -v codename="$codename" '
        # rank 1: the codename itself; rank 2: an alias; 0: neither.
        function rank(suite) {
            if (codename != "" && suite == codename) return 1
            if (suite ~ /^(stable|testing|unstable|sid)$/) return 2
            return 0
        }
        function consider(uri, suite, has_main) {
            if (!has_main || uri == "") return
            r = rank(suite)
            if (r != 0 && (best == 0 || r < best)) { best = r; found = uri }
        }
        # A deb822 stanza ends: weigh each of its suites with its first address.
        function stanza_end(   n, i, s, t, main) {
            if (tolower(field["enabled"]) != "no" && (" " field["types"] " ") ~ / deb /) {
                split(field["uris"], u, " ")
                main = (" " field["components"] " ") ~ / main /
                n = split(field["suites"], s, " ")
                for (i = 1; i <= n; i++) consider(u[1], s[i], main)
            }
            delete field
            last = ""
        }
        FNR == 1 { if (sources) stanza_end(); sources = FILENAME ~ /\.sources$/ }
        /^[ \t]*#/ { next }
        { sub(/#.*/, "") }
        sources && /^[ \t]*$/ { stanza_end(); next }
        sources && /^[ \t]/ { if (last != "") field[last] = field[last] " " $0; next }
        sources {
            last = tolower($0); sub(/:.*/, "", last)
            value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
            field[last] = value
            next
        }
        $1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            main = 0
            for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
            consider($i, $(i + 1), main)
        }
        END { if (sources) stanza_end(); if (best) print found; else exit 1 }
    ' "${files[@]}"
}

# make_root <release> <folder> [archive]: a minimal root of that Debian release (bookworm,
# trixie) in <folder>, unless there is one, from the archive given or else the one this machine's
# apt uses. It is built under another name and renamed once debootstrap has finished, so a root
# that exists is complete.
make_root() {
    local release="$1" dir="$2" mirror="${3:-}"
    [ ! -d "$dir" ] || return 0
    need_packages debootstrap wget
    if [ -z "$mirror" ] && ! mirror="$(debian_archive)"; then
        echo "No Debian archive found in this machine's apt sources: set DEBIAN_MIRROR" >&2
        exit 1
    fi
    if ! wget -q -O /dev/null "$mirror/dists/$release/Release"; then
        echo "The Debian archive $mirror holds no $release (set DEBIAN_MIRROR to one that does)" >&2
        exit 1
    fi
    remove_tree "$dir.partial" || exit 1
    echo "== creating a Debian $release root in $dir"
    debootstrap --variant=minbase "$release" "$dir.partial" "$mirror"
    mv "$dir.partial" "$dir"
}

root_mounts=()
unmount_root() {
    local i
    for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do
        umount "${root_mounts[i]}" 2>/dev/null || umount -l "${root_mounts[i]}" ||
            echo "could not unmount ${root_mounts[i]}" >&2
    done
    root_mounts=()
}

# mount_in_root <root> <where inside> <mount arguments...>
mount_in_root() {
    local where="$1$2"
    shift 2
    mkdir -p "$where"
    mount "$@" "$where"
    root_mounts+=("$where")
}

# open_root <root>: takes the root for this run and mounts /proc, /dev and /dev/pts in it;
# everything mounted in it is unmounted again when the script ends, however it ends, and then
# root_closed runs if the script has one.
# The run holds a lock on <root>.lock as long as it lives: a second run is refused. Mounts found below a root that no run holds were left by a run that was killed
# before it could unmount them; they are unmounted first, deepest first.
open_root() {
    exec {root_lock}>"$1.lock"
    if ! flock -n "$root_lock"; then
        echo "Another run is using $1: it holds $1.lock (fuser -v $1.lock names it)" >&2
        exit 1
    fi
    if mounted_below "$1"; then
        echo "== unmounting what a stopped run left mounted below $1"
        local m
        while IFS= read -r m; do
            umount "$m" 2>/dev/null || umount -l "$m" || true
        done < <(mounts_below "$1")
        if mounted_below "$1"; then
            echo "Something is still mounted below $1 and could not be unmounted" >&2
            exit 1
        fi
    fi
    trap 'unmount_root; ! declare -F root_closed >/dev/null || root_closed' EXIT
    trap 'exit 130' INT TERM
    mount_in_root "$1" /proc -t proc proc
    mount_in_root "$1" /dev --bind /dev
    mount_in_root "$1" /dev/pts --bind /dev/pts
}

# in_root <root> [NAME=value...] <command...>: runs the command in the root, in a clean
# environment, without the run's lock (a process it leaves behind does not hold the root).
in_root() {
    local root="$1"
    shift
    local command=(chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}"
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@")
    if [ -n "${root_lock:-}" ]; then
        "${command[@]}" {root_lock}>&-
    else
        "${command[@]}"
    fi
}
