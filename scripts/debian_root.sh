#!/usr/bin/env bash
# Sourced by scripts/debian13.sh and scripts/check_install.sh (after scripts/packages.sh): Debian
# roots made with debootstrap, and commands run inside them with /proc and /dev mounted. Needs
# root.

mounted_below() { grep -q " $1[/ ]" /proc/mounts; }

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
    if mounted_below "$dir.partial"; then
        echo "Something is still mounted below $dir.partial; unmount it first" >&2
        exit 1
    fi
    rm -rf "$dir.partial"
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
