#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs scripts/debian_package.sh's packages on a clean Debian system and takes them away again:
#     scripts/check_install.sh <bookworm|trixie> <folder> [arm64|armhf]
# For this machine's architecture autopkgtest and piuparts, in copies of a minimal root kept in
# $SPECTRO_ROOTS (default /var/tmp/spectro-roots); for arm64 and armhf, which neither runs without
# binfmt, debian/tests under qemu in a throwaway root, and apt purge must remove all they brought.
# The packages' sums go to <folder>/installed/SHA256SUMS once the tests passed, for release.sh.
set -euo pipefail

# inside <deb> <instrument deb> <arch> <qemu>: the part that runs in the throwaway root, for
# another architecture; /debs holds the packages, their sums and debian/tests.
inside() {
    local deb="$1" instrument_deb="$2" arch="$3" p left apt_get=(apt-get -o DPkg::Lock::Timeout=600)
    fail() { echo "check_install: $*" >&2 && exit 1; }
    (cd /debs && sha256sum --check SHA256SUMS.unchecked) || fail "the packages were changed"
    export DEBIAN_FRONTEND=noninteractive SPECTRO_RUN="$4 -L /"
    # Whatever the packages bring that the system does not have yet must go again with them.
    for p in "$deb" "$instrument_deb"; do
        dpkg-deb --fsys-tarfile "$p" | tar -t | sed 's|^\.||; s|/$||'
    done | while read -r p; do
        [ -z "$p" ] || [ -e "$p" ] || [ -L "$p" ] || echo "$p"
    done | sort -u >/var/tmp/new-paths
    "${apt_get[@]}" install -y -q "$deb"
    AUTOPKGTEST_TMP="$(mktemp -d)" /debs/tests/menu-entry
    "${apt_get[@]}" install -y -q "$instrument_deb"
    /debs/tests/virtual-instrument >/dev/null
    # What debian/tests/control names for package-files.
    "${apt_get[@]}" install -y -q appstream binutils desktop-file-utils file >/dev/null
    /debs/tests/package-files
    "${apt_get[@]}" purge -y -q spectrophotometer{,-virtual-instrument}":$arch"
    # A folder may stay when what others installed later is in it.
    left="$(while read -r p; do
        if [ -d "$p" ] && [ ! -L "$p" ]; then
            [ -z "$(ls -A "$p")" ] && ! dpkg-query -S "$p" >/dev/null 2>&1 && echo "$p"
        elif [ -e "$p" ] || [ -L "$p" ]; then
            echo "$p"
        fi
    done </var/tmp/new-paths)"
    [ -z "$left" ] || fail "apt purge left behind: $left"
    echo "== purged: nothing the packages brought is left"
}
[ "${1:-}" != --inside ] || { shift; inside "$@"; exit; }

case "$#:${1:-}" in
    [23]:bookworm | [23]:trixie) ;;
    *) echo "usage: $0 <bookworm|trixie> <folder with the packages> [arm64|armhf]" >&2 && exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "$0 must run as root (mmdebstrap, unshare, chroot)" >&2; exit 1; }
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/debian_root.sh"
release="$1" folder="$(realpath "$2")" arch="${3:-$(dpkg --print-architecture)}"
roots="${SPECTRO_ROOTS:-/var/tmp/spectro-roots}"
tarball="$roots/$release.tar"
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    need_packages --no-install-recommends autopkgtest piuparts uidmap
    need_subordinate_ids
    root_tarball "$release" "$tarball"
else
    roots_folder "$roots"
fi
[ "${SETUP_ONLY:-0}" != 1 ] || exit 0 # what it needs is there
debs=()
for name in spectrophotometer spectrophotometer-virtual-instrument; do
    found=("$folder/${name}_"*"_$arch.deb")
    [ "${#found[@]}" -eq 1 ] && [ -f "${found[0]}" ] ||
        { echo "expected one $name package for $arch in $folder" >&2; exit 1; }
    debs+=("${found[0]}")
done
rm -rf "$folder/installed"
mkdir "$folder/installed"
sums="$folder/installed/SHA256SUMS"
(cd "$folder" && sha256sum -- "${debs[@]##*/}") >"$sums.unchecked"

if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    # -U: the tarball has no apt lists. The testbeds fetch from the archive each time: apt's
    # folders in a cache bound into them would change hands between their ids and the roots'.
    autopkgtest -U "${debs[@]}" "$root_dir/" -- unshare --release "$release" --tarball "$tarball"
    # piuparts reads only gzip-compressed tarballs: a copy, made again when the tarball changes.
    if ! cmp -s "$tarball.sha256" "$tarball.gz.sha256" 2>/dev/null; then
        gzip -1 -c "$tarball" >"$tarball.gz.tmp" && mv "$tarball.gz.tmp" "$tarball.gz"
        cp "$tarball.sha256" "$tarball.gz.sha256"
    fi
    echo "== piuparts: installed and purged on a clean Debian $release"
    log="$folder/installed/piuparts.log"
    # Debian 13's debconf leaves its temporary folder behind, which piuparts 1.1.7 predates.
    if ! unshare --mount --propagation private piuparts --basetgz="$tarball.gz" \
        --distribution="$release" --keep-sources-list --no-upgrade-test \
        --ignore=/var/cache/debconf/tmp.ci/ --tmpdir="$roots" "${debs[@]}" >"$log" 2>&1; then
        grep -v ' DEBUG: ' "$log" | tail -n 100 >&2
        echo "piuparts failed (its whole log: $log)" >&2
        exit 1
    fi
    grep -E ' (INFO: (PASS|Installation of)|WARN)' "$log"
    rm "$log"
    (cd "$folder" && sha256sum --check --quiet "$sums.unchecked") # still the bytes installed
else
    qemu=qemu-aarch64
    [ "$arch" != armhf ] || qemu=qemu-arm
    inner="bash /debs/check_install.sh --inside ${debs[*]/#$folder//debs} $arch $qemu"
    root_apt_cache="$roots/apt-cache-$release" debian_mmdebstrap "$release" /dev/null \
        --architectures="$(dpkg --print-architecture),$arch" --include=qemu-user \
        --customize-hook='mkdir "$1/debs"' \
        --customize-hook="copy-in ${debs[*]} $sums.unchecked $root_dir/scripts/check_install.sh \
            $root_dir/debian/tests /debs" \
        --customize-hook="chroot \"\$1\" $inner"
fi
mv "$sums.unchecked" "$sums"
echo "== installed and purged on $release:"
cat "$sums"
