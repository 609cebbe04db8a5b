#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer as a school's deployment tool runs it, under Wine, in a Wine prefix of its
# own (a fresh Windows):
#     tests/wine_msi.sh <installer.msi> <wixl> <installer.wxs> <files.wxs> <folder> <icon.ico> \
#         <debian/tests/program-starts>
# - msiexec /i … /qn installs every file of the folder, the same bytes, in Program Files, the Start
#   menu entries of the program and its lab guide, and one entry in the installed programs with
#   the version; the program starts from there and shows its window;
# - the installer of a newer version (made here from the same folder) replaces it: one entry, the
#   newer version's; the older installer is then refused;
# - msiexec /x … /qn removes every file, Start menu entry and registry key it installed. That
#   check is shown to fail while the program is installed.
set -euo pipefail
msi="$(realpath "$1")" wixl="$2" wxs="$3" files_wxs="$4" folder="$(realpath "$5")" icon="$6"
# shellcheck source=../debian/tests/program-starts
source "$7"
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
# left: what of an installation is there: files, Start menu entries, registry keys.
left() {
    [ ! -e "$installed" ] || echo "$installed"
    for m in "${menus[@]}"; do
        for s in "${shortcuts[@]}"; do [ ! -e "$m/$s" ] || echo "$m/$s"; done
    done
    ! wine reg query 'HKLM\Software\Spectrophotometer' >/dev/null 2>&1 ||
        echo 'HKLM\Software\Spectrophotometer'
    entries
}

[ -z "$(left)" ] || fail "a fresh Wine prefix already holds: $(left)"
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
[ -n "$(left)" ] || fail "the check of what is left sees nothing of an installed program"
echo "ok: the check of what an uninstall leaves sees the installed program"

export WINEQT_LOGGING_RULES="${start_mark_env[0]#QT_LOGGING_RULES=}" WINEQT_FORCE_STDERR_LOGGING=1
START_WAIT=120 program_starts "$scratch/program.log" wine "$installed/spectrophotometer.exe"
echo "ok: the installed program starts and shows its window"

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
[ -z "$(left)" ] || fail "msiexec /x left: $(left)"
echo "ok: msiexec /x removed every file, Start menu entry and registry key"
