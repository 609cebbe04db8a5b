#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release of the commit checked out, in dist/, of what scripts/debian_package.sh built and
# scripts/check_install.sh installed (docs/development.md, "Making a release"):
#     scripts/release.sh [folder...]      by default the six build-deb[-arm64|-armhf][-debian13]/
# Nothing is packed again: each folder's .changes, its packages the very files installed, the
# Windows zip and installer tested (build-windows/, or WINDOWS_DIR), the source packages, which
# must unpack to the commit, the commit's source and SHA256SUMS.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root_dir"

fail() { echo "release: $*" >&2 && exit 1; }

source scripts/version.sh
version="$(project_version "$root_dir")" || exit 1
newest="$(sed -nE 's/^## \[([0-9][^]]*)\].*/\1/p' CHANGELOG.md | head -n 1)"
[ "$newest" = "$version" ] ||
    fail "CMakeLists.txt says $version, but CHANGELOG.md's newest release is ${newest:-none}"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    fail "the working tree differs from the commit: commit first, the packages are of the commit"
commit="$(git rev-parse HEAD)"
snapshot="$(snapshot_of "$root_dir")"
upstream="$version${snapshot:++$snapshot}" # the packages' version, without the Debian revision
[ $# -gt 0 ] || set -- build-deb{,-arm64,-armhf}{,-debian13}

# sums_of <.changes or .dsc>: "<sum>  <name>" for each file it lists.
sums_of() { awk '/^Checksums-Sha256:/ { f = 1; next } /^[^ ]/ { f = 0 } f { print $1 "  " $3 }' "$1"; }

rm -rf dist && mkdir dist
dscs=()
for f in "$@"; do
    f="$(realpath "$f")"
    changes=("$f"/spectrophotometer_*.changes)
    [ "${#changes[@]}" -eq 1 ] && [ -f "${changes[0]}" ] ||
        fail "expected one .changes in $f (scripts/debian_package.sh)"
    (cd "$f" && sums_of "${changes[0]}" | sha256sum --check --quiet) ||
        fail "the files in $f are not those its .changes lists"
    installed="$f/installed/SHA256SUMS"
    [ -f "$installed" ] || fail "$installed is missing: install the packages with check_install.sh"
    # Both packages installed, each the file the .changes lists (made again, they were not tested).
    [ "$(wc -l <"$installed")" -eq 2 ] &&
        [ "$(grep -cxF -f <(sums_of "${changes[0]}") "$installed")" -eq 2 ] ||
        fail "the packages in $f are not those installed from it: install them again"
    while read -r _ name; do
        [ ! -e "dist/$name" ] || fail "two files are named $name"
        cp "$f/$name" dist/
    done < <(sums_of "${changes[0]}" | grep -v -- '-dbgsym_')
    for dsc in "$f"/spectrophotometer_*.dsc; do [ ! -f "$dsc" ] || dscs+=("$dsc"); done
done
# The Windows zip and installer that scripts/windows.sh tested, summed once they passed.
win="${WINDOWS_DIR:-build-windows}"
(cd "$win" && sha256sum --check --quiet SHA256SUMS && [ "$(awk '{ print $2 }' SHA256SUMS)" = \
    "$(printf 'spectrophotometer-%s-%s\n' "$upstream" windows-x64.zip "$upstream" x64.msi)" ]) ||
    fail "$win/ holds no Windows zip and installer of $upstream as tested (scripts/windows.sh)"
cp "$win/spectrophotometer-$upstream-"{windows-x64.zip,x64.msi} dist/
source_archive="spectrophotometer-$upstream.tar.gz"
git archive --format=tar.gz --prefix="spectrophotometer-$upstream/" -o "dist/$source_archive" \
    "$commit"

# The source packages unpack to the commit's tree, but debian/changelog's new head and dpkg-source's
# .pc folder; both releases' share the .orig.tar.xz, which must then be the same bytes.
[ "${#dscs[@]}" -gt 0 ] || fail "no Debian source package (.dsc) in $*"
for dsc in "${dscs[@]}"; do
    for name in "$(basename "$dsc")" $(sums_of "$dsc" | cut -d' ' -f3); do
        if [ -e "dist/$name" ]; then
            cmp -s "$(dirname "$dsc")/$name" "dist/$name" || fail "two files differ: $name"
        else
            cp "$(dirname "$dsc")/$name" dist/
        fi
    done
    unpacked="$(mktemp -d)"
    # dpkg-source checks each file against the sums in the .dsc (unsigned: it says so).
    (cd dist && dpkg-source -x "$(basename "$dsc")" "$unpacked/package" >/dev/null 2>&1) ||
        fail "dpkg-source cannot unpack dist/$(basename "$dsc"), or its files fail its sums"
    mkdir "$unpacked/commit"
    git archive "$commit" | tar -C "$unpacked/commit" -x
    lines="$(wc -l <"$unpacked/commit/debian/changelog")"
    diff -r --exclude=changelog --exclude=.pc "$unpacked/commit" "$unpacked/package" >&2 &&
        diff "$unpacked/commit/debian/changelog" \
            <(tail -n "$lines" "$unpacked/package/debian/changelog") >&2 ||
        { rm -rf "$unpacked"; fail "the source package $(basename "$dsc") is not the commit"; }
    rm -rf "$unpacked"
    echo "$(basename "$dsc") unpacks to commit $commit"
done
(cd dist && sha256sum -- * >SHA256SUMS)

echo "== the sums, verified as a user does: in a fresh folder holding only the files"
check_dir="$(mktemp -d)"
trap 'rm -rf "$check_dir"' EXIT
cp dist/* "$check_dir/"
(cd "$check_dir" && sha256sum -c SHA256SUMS)
# The same check fails on a file with one byte changed.
some_deb="$(cd "$check_dir" && ls -- *.deb | head -n 1)"
byte="$(od -An -tu1 -j100 -N1 "$check_dir/$some_deb" | tr -d ' ')"
printf "\\$(printf %03o $(((byte + 1) % 256)))" |
    dd of="$check_dir/$some_deb" bs=1 seek=100 conv=notrunc status=none
! (cd "$check_dir" && sha256sum -c --quiet SHA256SUMS >/dev/null 2>&1) ||
    fail "sha256sum -c passed on a changed $some_deb"
echo "a changed byte in $some_deb fails the check, as it must"

echo "== the versions"
# dpkg-buildpackage takes each package's version from its changelog, and sbuild names the files.
for d in dist/*.deb; do
    deb_version="$(dpkg-deb --field "$d" Version)"
    [ "${deb_version%-*}" = "$upstream" ] || fail "$d is version $deb_version, not $upstream-…"
    if [ "$(dpkg-deb --field "$d" Package)" = spectrophotometer ]; then
        release="$(dpkg-deb --fsys-tarfile "$d" | tar -xO --wildcards './usr/share/metainfo/*.xml' |
            sed -nE 's/.*<release version="([^"]*)".*/\1/p' | head -n 1)"
        [ "$release" = "$version" ] || fail "$d: its AppStream release is ${release:-none}"
    fi
    echo "$(basename "$d"): $(stat -c %s "$d") bytes, Depends: $(dpkg-deb --field "$d" Depends)"
done

what="release $version"
[ -z "$snapshot" ] || what="a snapshot after $version, $upstream (changes under [Unreleased]),"
echo "== $what of commit $commit in dist/:"
ls -l dist
