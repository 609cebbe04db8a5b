#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian packages that scripts/debian_package.sh left in a folder, for this machine's
# architecture or the one named, for what neither lintian nor the install tests
# (scripts/check_install.sh: autopkgtest, piuparts) look at: the files that must be there and in
# which package, the menu entry and the AppStream data validated, every size of the icon, and the
# program announcing the menu entry's id. Nothing of the packages is run here.
#     scripts/check_package.sh <folder> [arm64|armhf]
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
need_packages desktop-file-utils appstream dpkg-dev file binutils
[ "${SETUP_ONLY:-0}" != 1 ] || exit 0 # what it needs is installed
build_dir="$1" target="${2:-$(dpkg --print-architecture)}"

fail() {
    echo "check_package: $*" >&2
    exit 1
}

one_package() { # one_package <name>: the path of that package's file for the target
    local debs=("$build_dir/$1_"*"_$target.deb")
    [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] ||
        fail "expected one $1 package in $build_dir: make them with scripts/debian_package.sh"
    echo "${debs[0]}"
}
deb="$(one_package spectrophotometer)"
instrument_deb="$(one_package spectrophotometer-virtual-instrument)"

for d in "$deb" "$instrument_deb"; do
    echo "== $(basename "$d"): $(stat -c %s "$d") bytes"
    dpkg-deb --field "$d" Package Version Architecture Depends Recommends Enhances
    [ "$(dpkg-deb --field "$d" Architecture)" = "$target" ] || fail "$d is not built for $target"
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
dpkg-deb -x "$instrument_deb" "$tmp/instrument"
usr="$tmp/root/usr"

for f in bin/spectrophotometer share/man/man1/spectrophotometer.1.gz \
    share/spectrophotometer/firmware/README.md \
    share/spectrophotometer/firmware/spectrophotometer/spectrophotometer.ino \
    share/spectrophotometer/firmware/spectrophotometer.hex \
    lib/udev/rules.d/70-spectrophotometer.rules \
    share/spectrophotometer/lab-guide.html \
    share/doc/spectrophotometer/lab-guide.md.gz share/doc/spectrophotometer/lab-guide.html \
    share/doc/spectrophotometer/copyright share/doc/spectrophotometer/changelog.Debian.gz; do
    [ -e "$usr/$f" ] || fail "the package lacks /usr/$f"
done
[ ! -e "$usr/bin/spectrophotometer-virtual-instrument" ] ||
    fail "the virtual instrument is in the program's package"
for f in bin/spectrophotometer-virtual-instrument \
    share/man/man1/spectrophotometer-virtual-instrument.1.gz \
    share/doc/spectrophotometer-virtual-instrument/copyright \
    share/doc/spectrophotometer-virtual-instrument/changelog.Debian.gz; do
    [ -e "$tmp/instrument/usr/$f" ] || fail "the virtual instrument's package lacks /usr/$f"
done

desktop=("$usr"/share/applications/*.desktop)
[ "${#desktop[@]}" -eq 1 ] || fail "expected one menu entry"
app_id="$(basename "${desktop[0]}" .desktop)"
desktop-file-validate "${desktop[0]}"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"
icon="$(sed -n 's/^Icon=//p' "${desktop[0]}")"
[ "$icon" = "$app_id" ] || fail "the menu entry's icon is $icon, not $app_id"
for size in 16 22 24 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
    file -b "$png" | grep "^PNG image data, $size x $size," >/dev/null || fail "no $size-pixel icon $png"
done
# The program must announce the same id, or the shell cannot tie its window to the menu entry.
# Qt keeps the literal in UTF-16.
strings -el "$usr/bin/spectrophotometer" | grep -xF "$app_id" >/dev/null ||
    fail "the program does not name $app_id"

echo "== packages checked: $deb $instrument_deb"
