#!/usr/bin/env bash
# Builds the program and runs every test (./test.sh) inside a Debian 13 (trixie, Qt 6.8) root made
# with debootstrap. Needs root. The root is kept in $DEBIAN13_ROOT (default
# /var/tmp/spectro-debian13) and reused by later runs; the build goes to build-debian13/.
# With arguments, runs them in the source tree inside the root instead of ./test.sh.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${DEBIAN13_ROOT:-/var/tmp/spectro-debian13}"
mirror="${DEBIAN13_MIRROR:-http://deb.debian.org/debian}"
inside=/spectro # where the source tree appears inside the root

source "$root_dir/scripts/packages.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "debian13.sh must run as root (debootstrap, mount, chroot)" >&2
    exit 1
fi

mounted_below() { grep -q " $1[/ ]" /proc/mounts; }

# A root is complete once debootstrap has finished: it is built under another name and renamed.
if [ ! -d "$target" ]; then
    need_packages debootstrap wget
    if ! wget -q -O /dev/null "$mirror/dists/trixie/Release"; then
        echo "The Debian mirror $mirror cannot be reached" >&2
        exit 1
    fi
    if mounted_below "$target.partial"; then
        echo "Something is still mounted below $target.partial; unmount it first" >&2
        exit 1
    fi
    rm -rf "$target.partial"
    echo "== creating a Debian 13 root in $target"
    debootstrap --variant=minbase trixie "$target.partial" "$mirror"
    mv "$target.partial" "$target"
fi

mounts=()
unmount_all() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" ||
            echo "could not unmount ${mounts[i]}" >&2
    done
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

mount_at() { # mount_at <where> <mount arguments...>
    local where="$target$1"
    shift
    mkdir -p "$where"
    mount "$@" "$where"
    mounts+=("$where")
}

if mounted_below "$target"; then
    echo "Something is already mounted below $target (another run?)" >&2
    exit 1
fi
mount_at /proc -t proc proc
mount_at /dev --bind /dev
mount_at /dev/pts --bind /dev/pts
mount_at "$inside" --bind "$root_dir"

[ $# -gt 0 ] || set -- ./test.sh
echo "== on Debian 13: $*"
chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    BUILD_DIR="$inside/build-debian13" QT_QPA_PLATFORM=offscreen \
    bash -c 'cd "$0" && exec "$@"' "$inside" "$@"
