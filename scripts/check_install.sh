#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the packages on a clean Debian system, as a user would, and takes them away again:
#     scripts/check_install.sh <bookworm|trixie> <folder> [arm64|armhf]
# where <folder> holds the packages for this machine's architecture, or the one named, as
# scripts/debian_package.sh leaves them. Another architecture is added to the root's dpkg
# (multiarch), and its programs run under qemu's user-mode emulation.
# In a throwaway copy of a minimal root of that release (a tarball made once with mmdebstrap from
# the Debian archive this machine's apt uses, or $DEBIAN_MIRROR, and kept in $SPECTRO_ROOTS,
# default /var/tmp/spectro-roots, as <release>.tar), it checks that apt fetches every dependency
# of the program from the archive and none of the AVR emulator, that the program started by its
# menu entry's Exec line shows its window and still runs 10 s later (starts.sh), that the menu
# entry's Lab guide action finds its page and xdg-open, that the virtual instrument's package
# brings the emulator and runs, and that apt purge removes every file the packages installed.
# The files it installed stay in <folder>/installed/ with their SHA-256 sums (SHA256SUMS), for
# scripts/release.sh. The packages apt fetched stay in apt-cache-<release>/ beside the tarball.
# Needs root.
set -euo pipefail

# The part that runs inside the copy: /debs holds the packages.
inside() {
    local deb="$1" instrument_deb="$2" arch="$3" d p
    fail() {
        echo "check_install: $*" >&2
        exit 1
    }
    # The packages of the architecture checked, which may be another than the root's own.
    installed() {
        dpkg-query -W -f='${Status}' "$1:$arch" 2>/dev/null | grep "install ok installed" >/dev/null
    }
    export DEBIAN_FRONTEND=noninteractive
    # As scripts/packages.sh: wait for apt's lock rather than fail at once.
    local apt_get=(apt-get -o DPkg::Lock::Timeout=600)

    # Whatever the packages bring that the system does not have yet must go again with them.
    for d in "$deb" "$instrument_deb"; do
        dpkg-deb --fsys-tarfile "$d" | tar -t | sed 's|^\.||; s|/$||'
    done | while read -r p; do
        [ -z "$p" ] || [ -e "$p" ] || [ -L "$p" ] || echo "$p"
    done | sort -u >/var/tmp/new-paths

    source "$(dirname "$0")/target.sh"
    target_tools "$arch"
    local run="" # the emulator, for another architecture
    if [ -n "$qemu" ]; then
        dpkg --add-architecture "$arch"
        "${apt_get[@]}" update -qq
        "${apt_get[@]}" install -y -q --no-install-recommends qemu-user >/dev/null
        run="$qemu -L /"
    fi
    "${apt_get[@]}" update -qq
    local before
    before="$(dpkg-query -W -f='${Package}:${Architecture}\n' | sort)"
    echo "== apt install $deb"
    "${apt_get[@]}" install -y -q "$deb"
    installed spectrophotometer || fail "the program's package is not installed"
    local pulled
    pulled="$(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}:${Architecture}\n' | sort) |
        grep -vx "spectrophotometer:$arch" || true)"
    echo "== apt fetched $(echo "$pulled" | wc -l) packages from the archive with it"
    ! installed libsimavr2 || fail "installing the program pulled in simavr"

    # desktop_key <file> <group> <key>: the key's value in that group of a menu entry.
    desktop_key() {
        awk -v group="[$2]" -v key="$3=" '/^\[/ { in_group = ($0 == group) }
            in_group && index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$1"
    }

    echo "== the program starts from its menu entry"
    local desktop exec_line
    desktop="$(dpkg -L "spectrophotometer:$arch" | grep '^/usr/share/applications/.*\.desktop$')"
    exec_line="$(desktop_key "$desktop" "Desktop Entry" Exec)"
    # Field codes (%f, %U, ...) stand for files to open; the menu passes none.
    exec_line="$(echo "$exec_line" | sed -E 's/ +%[fFuUdDnNickvm]//g')"
    echo "Exec=$exec_line"
    if [ -n "$run" ]; then
        # The emulator opens the program by its path: look it up as the shell would.
        set -- $exec_line
        exec_line="$run $(command -v "$1") ${*:2}"
        echo "under $qemu: $exec_line"
    fi
    # As a user at the desktop would, from the home folder.
    id lab >/dev/null 2>&1 || useradd --create-home lab
    local runtime
    runtime="/run/user/$(id -u lab)"
    install -d -o lab -g lab -m 700 "$runtime"
    source "$(dirname "$0")/starts.sh"
    # env -i drops what program_starts sets to ask for its mark: start_mark_env passes it on.
    (cd /home/lab && program_starts /var/tmp/program.log setpriv --reuid=lab --regid=lab \
        --init-groups env -i HOME=/home/lab PATH=/usr/local/bin:/usr/bin:/bin \
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
        "${start_mark_env[@]}" \
        sh -c "exec $exec_line") || fail "the program does not start from its menu entry"

    echo "== the menu entry's Lab guide action has its guide and xdg-open"
    local guide_exec guide
    guide_exec="$(desktop_key "$desktop" "Desktop Action lab-guide" Exec)"
    echo "Exec=$guide_exec"
    case "$guide_exec" in
        "xdg-open /"*) guide="${guide_exec#xdg-open }" ;;
        *) fail "the Lab guide action runs \"$guide_exec\", not xdg-open on a path" ;;
    esac
    [ -f "$guide" ] || fail "the Lab guide action opens $guide, which is not installed"
    dpkg -S "$guide" | grep -E "^spectrophotometer(:$arch)?: " >/dev/null ||
        fail "$guide is not the program package's"
    command -v xdg-open >/dev/null || fail "apt did not bring xdg-open (xdg-utils) along"

    echo "== apt install $instrument_deb"
    "${apt_get[@]}" install -y -q "$instrument_deb"
    installed spectrophotometer-virtual-instrument || fail "the virtual instrument is not installed"
    installed libsimavr2 || fail "the virtual instrument came without simavr"
    $run "$(command -v spectrophotometer-virtual-instrument)" --help >/dev/null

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
    echo "check_install.sh must run as root (mmdebstrap, mount, chroot)" >&2
    exit 1
fi
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/debian_root.sh"

release="$1"
arch="${3:-$(dpkg --print-architecture)}"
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
case "$release" in
    bookworm | trixie) ;;
    *)
        echo "Unknown release $release: bookworm or trixie" >&2
        exit 2
        ;;
esac
# The files installed are copies made first, in <folder>/installed/, and summed there; the root
# installs the copies after checking those sums, and the sums are kept (SHA256SUMS) only once
# the install and purge passed. scripts/release.sh takes these files and no others.
installed="$(dirname "$deb")/installed"
rm -rf "$installed"
mkdir "$installed"
cp "$deb" "$instrument_deb" "$installed/"
deb="$installed/$(basename "$deb")" instrument_deb="$installed/$(basename "$instrument_deb")"
(cd "$installed" && sha256sum -- "$(basename "$deb")" "$(basename "$instrument_deb")") \
    >"$installed/SHA256SUMS.unchecked"
roots="${SPECTRO_ROOTS:-/var/tmp/spectro-roots}"
tarball="$roots/$release.tar"
root_tarball "$release" "$tarball"
# The packages apt fetches are kept for the next clean install of the release (apt checks each
# against the archive's index before it uses it); one install of a release at a time uses them.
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
echo "== installed and purged on $release: $(basename "$deb") $(basename "$instrument_deb")"
mv "$installed/SHA256SUMS.unchecked" "$installed/SHA256SUMS"
cat "$installed/SHA256SUMS"
