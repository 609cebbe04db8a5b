#!/usr/bin/env bash
# Makes the Debian package and checks it as a user's machine would see it: the menu entry and the
# AppStream data validate, lintian finds no error, the dependencies resolve, and the program
# unpacked from the package starts.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
need_packages desktop-file-utils appstream lintian dpkg-dev file

"$root_dir/package.sh"
build_dir="${BUILD_DIR:-$root_dir/build}"
debs=("$build_dir"/spectrophotometer_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one package in $build_dir"; exit 1; }
deb="${debs[0]}"

fail() {
    echo "check_package: $*" >&2
    exit 1
}

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Depends Recommends

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
usr="$tmp/root/usr"

for f in bin/spectrophotometer bin/spectrophotometer-virtual-instrument \
    share/man/man1/spectrophotometer.1.gz \
    share/spectrophotometer/firmware/README.md \
    share/spectrophotometer/firmware/spectrophotometer/spectrophotometer.ino \
    share/spectrophotometer/firmware/spectrophotometer.hex \
    lib/udev/rules.d/70-spectrophotometer.rules \
    share/doc/spectrophotometer/copyright share/doc/spectrophotometer/changelog.Debian.gz; do
    [ -e "$usr/$f" ] || fail "the package lacks /usr/$f"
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
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "no $size-pixel icon $png"
done
# The program must announce the same id, or the shell cannot tie its window to the menu entry.
# Qt keeps the literal in UTF-16.
strings -el "$usr/bin/spectrophotometer" | grep -qxF "$app_id" ||
    fail "the program does not name $app_id"

echo "== lintian"
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)

echo "== the dependencies resolve"
apt-get install --simulate -qq "$deb" >/dev/null

echo "== the unpacked program starts"
# From an empty folder, as from the menu: no uv_icon.png in the working directory.
mkdir "$tmp/cwd"
(cd "$tmp/cwd" && QT_QPA_PLATFORM=offscreen exec "$usr/bin/spectrophotometer") &
gui=$!
sleep 2
if ! kill -0 "$gui" 2>/dev/null; then
    wait "$gui" && status=0 || status=$?
    fail "the program ended within two seconds (status $status)"
fi
kill "$gui"
wait "$gui" 2>/dev/null || true
"$usr/bin/spectrophotometer-virtual-instrument" --help >/dev/null
echo "== package checked: $deb"
