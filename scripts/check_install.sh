#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the packages on a clean Debian system, as a user would, and takes them away again:
#     scripts/check_install.sh <bookworm|trixie> <folder> [arm64|armhf]
# where <folder> holds the packages for this machine's architecture, or the one named, as
# scripts/debian_package.sh leaves them. The clean systems are throwaway copies of a minimal root
# of the release (a tarball made once with mmdebstrap from the Debian archive this machine's apt
# uses, or $DEBIAN_MIRROR, kept in $SPECTRO_ROOTS, default /var/tmp/spectro-roots, as
# <release>.tar). In them:
# - this machine's architecture: autopkgtest runs debian/tests (the program from its menu entry,
#   its Lab guide action, no AVR emulator with it; the virtual instrument with it), each test in a
#   fresh copy with what its Depends name installed by apt from the archive; piuparts installs both
#   packages and purges them, and fails on what the purge leaves;
# - arm64 and armhf, which neither runs without binfmt (which stays off this machine): the
#   architecture is added to the root's dpkg, apt installs the program, debian/tests/menu-entry
#   runs it under qemu's user-mode emulator, apt installs the virtual instrument and
#   debian/tests/virtual-instrument runs it, and apt purge must remove every file they brought.
# The files installed stay in <folder>/installed/ with their SHA-256 sums (SHA256SUMS), for
# scripts/release.sh. Needs root.
set -euo pipefail

# The part that runs inside the copy of the root, for another architecture: /debs holds the
# packages, /spectro the source tree.
inside() {
    local deb="$1" instrument_deb="$2" arch="$3" p
    fail() {
        echo "check_install: $*" >&2
        exit 1
    }
    installed() {
        dpkg-query -W -f='${Status}' "$1:$arch" 2>/dev/null | grep "install ok installed" >/dev/null
    }
    export DEBIAN_FRONTEND=noninteractive
    local apt_get=(apt-get -o DPkg::Lock::Timeout=600)
    # Whatever the packages bring that the system does not have yet must go again with them.
    for p in "$deb" "$instrument_deb"; do
        dpkg-deb --fsys-tarfile "$p" | tar -t | sed 's|^\.||; s|/$||'
    done | while read -r p; do
        [ -z "$p" ] || [ -e "$p" ] || [ -L "$p" ] || echo "$p"
    done | sort -u >/var/tmp/new-paths
    source /spectro/scripts/target.sh
    target_tools "$arch"
    dpkg --add-architecture "$arch"
    "${apt_get[@]}" update -qq
    "${apt_get[@]}" install -y -q --no-install-recommends qemu-user >/dev/null
    export SPECTRO_RUN="$qemu -L /"
    echo "== apt install $deb"
    "${apt_get[@]}" install -y -q "$deb"
    installed spectrophotometer || fail "the program's package is not installed"
    (cd /spectro && AUTOPKGTEST_TMP="$(mktemp -d)" debian/tests/menu-entry)
    echo "== apt install $instrument_deb"
    "${apt_get[@]}" install -y -q "$instrument_deb"
    (cd /spectro && debian/tests/virtual-instrument >/dev/null)
    echo "== apt purge"
    "${apt_get[@]}" purge -y -q "spectrophotometer:$arch" \
        "spectrophotometer-virtual-instrument:$arch"
    ! installed spectrophotometer && ! installed spectrophotometer-virtual-instrument ||
        fail "apt purge left a package installed"
    # A folder may stay when what others installed later is in it.
    local left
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

if [ "${1:-}" = "--inside" ]; then
    shift
    inside "$@"
    exit
fi

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 <bookworm|trixie> <folder with the packages> [arm64|armhf]" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "check_install.sh must run as root (mmdebstrap, unshare, chroot)" >&2
    exit 1
fi
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/debian_root.sh"

release="$1"
arch="${3:-$(dpkg --print-architecture)}"
case "$release" in
    bookworm | trixie) ;;
    *)
        echo "Unknown release $release: bookworm or trixie" >&2
        exit 2
        ;;
esac
native=""
[ "$arch" != "$(dpkg --print-architecture)" ] || native=1
[ -z "$native" ] || need_packages --no-install-recommends autopkgtest piuparts uidmap
need_subordinate_ids
roots="${SPECTRO_ROOTS:-/var/tmp/spectro-roots}"
tarball="$roots/$release.tar"
root_tarball "$release" "$tarball"
[ "${SETUP_ONLY:-0}" != 1 ] || exit 0 # what it needs is there
one_package() { # one_package <name>: that package's file in the folder
    local debs=("$2/$1_"*"_$arch.deb")
    if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "expected one $1 package for $arch in $2" >&2
        exit 1
    fi
    echo "${debs[0]}"
}
deb="$(one_package spectrophotometer "$2")"
instrument_deb="$(one_package spectrophotometer-virtual-instrument "$2")"
# The files installed are copies made first, in <folder>/installed/, and summed there; the tests
# install the copies, and the sums are kept (SHA256SUMS) only once they passed.
# scripts/release.sh takes these files and no others.
installed="$(dirname "$deb")/installed"
rm -rf "$installed"
mkdir "$installed"
cp "$deb" "$instrument_deb" "$installed/"
deb="$installed/$(basename "$deb")" instrument_deb="$installed/$(basename "$instrument_deb")"
(cd "$installed" && sha256sum -- "$(basename "$deb")" "$(basename "$instrument_deb")") \
    >"$installed/SHA256SUMS.unchecked"

if [ -n "$native" ]; then
    echo "== autopkgtest: debian/tests against $(basename "$deb") $(basename "$instrument_deb")"
    # -U: the tarball has no apt lists.
    # Its testbeds fetch from the archive each time: apt's folders in a cache bound into them would
    # change hands between their ids and those of the other roots.
    autopkgtest -U "$deb" "$instrument_deb" "$root_dir/" -- unshare --release "$release" \
        --tarball "$tarball"
    # piuparts reads only gzip-compressed tarballs: one made from the tarball, again whenever the
    # tarball changes (by its sum). What piuparts mounts ends with its namespace.
    if ! cmp -s "$tarball.sha256" "$tarball.gz.sha256" 2>/dev/null; then
        gzip -1 -c "$tarball" >"$tarball.gz.tmp"
        mv "$tarball.gz.tmp" "$tarball.gz"
        cp "$tarball.sha256" "$tarball.gz.sha256"
    fi
    echo "== piuparts: installed and purged on a clean Debian $release"
    log="$installed/piuparts.log"
    # Debian 13's debconf leaves its temporary folder behind, which piuparts 1.1.7 predates.
    if ! unshare --mount --propagation private piuparts --basetgz="$tarball.gz" \
        --distribution="$release" --keep-sources-list --no-upgrade-test \
        --ignore=/var/cache/debconf/tmp.ci/ \
        --tmpdir="$(dirname "$tarball")" "$deb" "$instrument_deb" >"$log" 2>&1; then
        grep -v ' DEBUG: ' "$log" | tail -n 100 >&2
        echo "piuparts failed (its whole log: $log)" >&2
        exit 1
    fi
    grep -E ' (INFO: (PASS|Installation of)|WARN)' "$log"
    rm "$log"
else
    # The packages apt fetches are kept for the next clean install of the release (apt checks
    # each against the archive's index before it uses it); one install at a time uses them.
    root_apt_cache="$roots/apt-cache-$release"
    mkdir -p -m 755 "$root_apt_cache"
    lock "$root_apt_cache.lock"
    trap close_copy EXIT
    open_copy "$tarball"
    echo "== a copy of the $release root in $temporary"
    mkdir "$temporary/root/debs"
    cp "$deb" "$instrument_deb" "$temporary/root/debs/"
    cp "$installed/SHA256SUMS.unchecked" "$temporary/root/debs/SHA256SUMS"
    run_in_root "$temporary/root" "$root_dir" bash -c 'cd /debs && sha256sum --check SHA256SUMS &&
        exec /spectro/scripts/check_install.sh --inside "$@"' check_install \
        "/debs/$(basename "$deb")" "/debs/$(basename "$instrument_deb")" "$arch"
    close_copy
fi
echo "== installed and purged on $release: $(basename "$deb") $(basename "$instrument_deb")"
mv "$installed/SHA256SUMS.unchecked" "$installed/SHA256SUMS"
cat "$installed/SHA256SUMS"
