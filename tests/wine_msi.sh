#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer as a school's deployment tool runs it, under Wine, in a Wine prefix of its
# own (a fresh Windows), on the X display the tests run on:
#     tests/wine_msi.sh <installer.msi> <wixl> <installer.wxs> <files.wxs> <folder> <icon.ico> \
#         <screenshot.png>
# - msiexec /i … /qn installs every file of the folder, the same bytes, in Program Files, the Start
#   menu entries of the program and its lab guide, and one entry in the installed programs with
#   the version;
# - the program's Start menu entry starts it: its window, found by its title, is still there 10 s
#   later, and is saved as the screenshot;
# - the installer of a newer version (made here from the same folder) replaces it: one entry, the
#   newer version's; the older installer is then refused;
# - msiexec /x … /qn leaves the prefix's files, its installed programs and the program's registry
#   key as they were before. That comparison is shown to fail while the program is installed.
set -euo pipefail
msi="$(realpath "$1")" wixl="$2" wxs="$3" files_wxs="$4" folder="$(realpath "$5")" icon="$6"
screenshot="$(realpath -m "$7")"
title="Visible Spectrophotometer - by Orvandel"
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2 && exit 1; }
wineboot -i >/dev/null 2>&1
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/Spectrophotometer"
# Windows puts a per-machine installer's Start menu entries in the common Start menu
# (ProgramData); Wine puts them in the user's.
menus=("$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
    "$drive/users/${USER:-$(id -un)}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
shortcuts=("Spectrophotometer.lnk" "Spectrophotometer lab guide.lnk")
msiexec() { wine msiexec "$1" "$(winepath -w "$2")" /qn; }

# entries: the installed programs named Spectrophotometer, each as "<product code> <version>".
entries() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | awk '
            /^HKEY_/ { key = $0; sub(/.*\\/, "", key) }
            $1 == "DisplayName" && $3 == "Spectrophotometer" && NF == 3 { named[key] = 1 }
            $1 == "DisplayVersion" { version[key] = $3 }
            END { for (k in named) print k, version[k] }'
}
# state: the prefix's files and folders (Windows Installer's own folder aside: Windows makes it on
# its first install and keeps it), the installed programs, the program's registry key.
state() {
    (cd "$drive" && find . ! -path ./windows/Installer | LC_ALL=C sort)
    # What reg says, and its exit status: a key that is not there is a failure.
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>&1 | tr -d '\r' || :
    wine reg query 'HKLM\Software\Spectrophotometer' 2>&1 | tr -d '\r' || echo "status $?"
}
# window: the program's window, by its title, if it is there.
window() { xdotool search --name "^$title\$" 2>/dev/null | head -n 1; }

state >"$scratch/before"
[ -z "$(entries)" ] || fail "a fresh Wine prefix already has the program: $(entries)"
msiexec /i "$msi" || fail "msiexec /i $(basename "$msi") /qn failed"
(cd "$folder" && find . -type f) | while read -r f; do
    cmp -s "$folder/$f" "$installed/$f" || echo "$f"
done >"$scratch/differ"
[ ! -s "$scratch/differ" ] || fail "not installed as in the folder: $(cat "$scratch/differ")"
echo "ok: every file of the folder, in Program Files"
for s in "${shortcuts[@]}"; do
    [ -f "${menus[0]}/$s" ] || [ -f "${menus[1]}/$s" ] || fail "no Start menu entry $s"
done
echo "ok: the Start menu entries: ${shortcuts[*]}"
[ "$(entries | wc -l)" -eq 1 ] || fail "installed programs: $(entries)"
read -r product version < <(entries)
echo "ok: in the installed programs: Spectrophotometer $version ($product)"
! state | cmp -s - "$scratch/before" || fail "the prefix seems as before with the program installed"
echo "ok: the comparison with the prefix before the install sees the installed program"

for m in "${menus[@]}"; do [ ! -f "$m/${shortcuts[0]}" ] || entry="$m/${shortcuts[0]}"; done
wine start /unix "$entry"
for ((waited = 0; waited < 120; waited++)); do [ -z "$(window)" ] || break; sleep 1; done
[ -n "$(window)" ] || fail "no window \"$title\" within $waited s of the Start menu entry"
sleep 10
[ -n "$(window)" ] || fail "the window \"$title\" was gone 10 s after it showed"
eval "$(xdotool getwindowgeometry --shell "$(window)")"
python3 -c 'import sys; from PIL import ImageGrab
x, y, w, h = map(int, sys.argv[2:])
ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay="").save(sys.argv[1])' \
    "$screenshot" "$X" "$Y" "$WIDTH" "$HEIGHT"
wineserver -k && wineserver -w
echo "ok: the Start menu entry starts the program: its window after about $waited s, still there" \
    "10 s later, ${WIDTH}x$HEIGHT (saved as $screenshot)"

next="$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<<"$version")"
"$wixl" --arch x64 -o "$scratch/next.msi" -D SourceDir="$folder" -D Version="$next" -D Label=next \
    -D ProductCode="$(tr a-z A-Z </proc/sys/kernel/random/uuid)" -D Icon="$icon" -D Win64=yes \
    "$wxs" "$files_wxs"
msiexec /i "$scratch/next.msi" || fail "the newer version's installer failed"
[ "$(entries | wc -l)" -eq 1 ] || fail "after the newer version's installer: $(entries)"
read -r next_product next_version < <(entries)
[ "$next_version" = "$next" ] && [ "$next_product" != "$product" ] ||
    fail "after the newer version's installer, the installed programs: $(entries)"
[ -f "$installed/spectrophotometer.exe" ] || fail "the newer version has no program"
echo "ok: version $next replaced $version"
! msiexec /i "$msi" 2>/dev/null || fail "the older installer installed over the newer version"
[ "$(entries)" = "$next_product $next" ] || fail "the older installer changed: $(entries)"
echo "ok: the older installer is refused"

msiexec /x "$scratch/next.msi" || fail "msiexec /x failed"
state >"$scratch/after"
diff "$scratch/before" "$scratch/after" >&2 || fail "msiexec /x left the prefix changed (above)"
echo "ok: msiexec /x left the prefix's files, its installed programs and registry as they were"
