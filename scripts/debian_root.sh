#!/usr/bin/env bash
# Sourced by scripts/debian13.sh and scripts/check_install.sh (after scripts/packages.sh): Debian
# roots made with debootstrap, and commands run inside them with /proc and /dev mounted. Needs
# root.

# mounted_below <folder>: true when anything is mounted on the folder or below it, as this
# process sees the mounts (mount points in /proc/self/mountinfo escape blanks and backslashes).
mounted_below() {
    local dir
    dir="$(realpath -m "$1")"
    awk -v dir="$dir" '
        function unescape(p) {
            gsub(/\\040/, " ", p); gsub(/\\011/, "\t", p); gsub(/\\012/, "\n", p)
            gsub(/\\134/, "\\", p)
            return p
        }
        { p = unescape($5); if (p == dir || index(p, dir "/") == 1 || dir == "/") found = 1 }
        END { exit !found }' /proc/self/mountinfo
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

# make_root <release> <folder> <mirror>: a minimal root of that Debian release (bookworm, trixie)
# in <folder>, unless there is one. It is built under another name and renamed once debootstrap
# has finished, so a root that exists is complete.
make_root() {
    local release="$1" dir="$2" mirror="$3"
    [ ! -d "$dir" ] || return 0
    need_packages debootstrap wget
    if ! wget -q -O /dev/null "$mirror/dists/$release/Release"; then
        echo "The Debian mirror $mirror cannot be reached" >&2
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

# open_root <root>: mounts /proc, /dev and /dev/pts in it; everything mounted in it is unmounted
# again when the script ends, however it ends, and then root_closed runs if the script has one.
open_root() {
    if mounted_below "$1"; then
        echo "Something is already mounted below $1 (another run?)" >&2
        exit 1
    fi
    trap 'unmount_root; ! declare -F root_closed >/dev/null || root_closed' EXIT
    trap 'exit 130' INT TERM
    mount_in_root "$1" /proc -t proc proc
    mount_in_root "$1" /dev --bind /dev
    mount_in_root "$1" /dev/pts --bind /dev/pts
}

# in_root <root> [NAME=value...] <command...>: runs the command in the root, in a clean
# environment.
in_root() {
    local root="$1"
    shift
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
