#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release of the commit checked out, in dist/: the Debian packages that the install tests
# installed (the very files, by their SHA-256 sums in each folder's SHA256SUMS.installed, written by
# scripts/check_install.sh), a source archive of the commit (git archive) and SHA256SUMS. Then
# verifies the sums as a user does, in a fresh folder holding only copies of the files (and shows
# that a changed byte fails there), and checks that every package carries the project's version,
# in its name, its control data and its changelog, and the program's AppStream release too.
#     scripts/release.sh [target...]
# A target is an architecture whose packages package.sh made on this machine (amd64, arm64,
# armhf), or one made in the Debian 13 root by scripts/debian13.sh: debian13 (amd64),
# debian13-arm64, debian13-armhf. By default all six. Nothing is packed again here.
# Refuses when the working tree differs from the commit, when the version in CMakeLists.txt is
# not the newest release in CHANGELOG.md, or when a package is not the file that was installed.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root_dir"

fail() {
    echo "release: $*" >&2
    exit 1
}

version="$(sed -nE 's/^project\(spectrophotometer VERSION ([^ )]+).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "CMakeLists.txt names no project VERSION"
newest="$(sed -nE 's/^## \[([0-9][^]]*)\].*/\1/p' CHANGELOG.md | head -n 1)"
[ "$newest" = "$version" ] ||
    fail "CMakeLists.txt says $version, but CHANGELOG.md's newest release is ${newest:-none}"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    fail "the working tree differs from the commit: commit first, the packages are of the commit"
commit="$(git rev-parse HEAD)"

[ $# -gt 0 ] || set -- amd64 arm64 armhf debian13 debian13-arm64 debian13-armhf
folders=()
for t in "$@"; do
    case "$t" in
        debian13) folders+=("$root_dir/build-debian13") ;;
        debian13-*) folders+=("$root_dir/build-${t#debian13-}-debian13") ;;
        *) folders+=("$(source scripts/target.sh && target_build_dir "$t")") ;;
    esac
done

rm -rf dist
mkdir dist
for f in "${folders[@]}"; do
    for name in spectrophotometer spectrophotometer-virtual-instrument; do
        debs=("$f/${name}_"*.deb)
        [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one $name package in $f"
        [ ! -e "dist/$(basename "${debs[0]}")" ] ||
            fail "two packages are named $(basename "${debs[0]}")"
        [ -f "$f/SHA256SUMS.installed" ] ||
            fail "$f holds no SHA256SUMS.installed: install its packages with check_install.sh first"
        (cd "$f" && grep -F "  $(basename "${debs[0]}")" SHA256SUMS.installed | sha256sum -c --quiet -) ||
            fail "${debs[0]} is not the file that the install test installed"
        cp "${debs[0]}" dist/
    done
done
source_archive="spectrophotometer-$version.tar.gz"
git archive --format=tar.gz --prefix="spectrophotometer-$version/" -o "dist/$source_archive" \
    "$commit"
(cd dist && sha256sum -- *.deb "$source_archive" >SHA256SUMS)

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
if (cd "$check_dir" && sha256sum -c --quiet SHA256SUMS >/dev/null 2>&1); then
    fail "sha256sum -c passed on a changed $some_deb"
fi
echo "a changed byte in $some_deb fails the check, as it must"

echo "== the versions"
member() { # member <package> <path inside>: that file's content
    dpkg-deb --fsys-tarfile "$1" | tar -xO --wildcards "$2"
}
for d in dist/*.deb; do
    name="$(dpkg-deb --field "$d" Package)"
    deb_version="$(dpkg-deb --field "$d" Version)"
    [ "${deb_version%-*}" = "$version" ] || fail "$d is version $deb_version, not $version-…"
    [ "$(basename "$d")" = "${name}_${deb_version}_$(dpkg-deb --field "$d" Architecture).deb" ] ||
        fail "$d is not named after its package, version and architecture"
    # The changelog is the source package's, which both packages are built from.
    source_package="$(dpkg-deb --field "$d" Source)"
    source_package="${source_package%% *}"
    changelog="$(member "$d" "./usr/share/doc/$name/changelog.Debian.gz" | gzip -dc | head -n 1)"
    [[ "$changelog" == "${source_package:-$name} ($deb_version) "* ]] ||
        fail "$d: its changelog begins \"$changelog\", not with $deb_version"
    if [ "$name" = spectrophotometer ]; then
        release="$(member "$d" './usr/share/metainfo/*.metainfo.xml' |
            sed -nE 's/.*<release version="([^"]*)".*/\1/p' | head -n 1)"
        [ "$release" = "$version" ] || fail "$d: its AppStream release is ${release:-none}"
    fi
    echo "$(basename "$d"): $(stat -c %s "$d") bytes, version $deb_version"
    echo "    Depends: $(dpkg-deb --field "$d" Depends)"
done
tar -xzOf "dist/$source_archive" "spectrophotometer-$version/CMakeLists.txt" |
    grep "^project(spectrophotometer VERSION $version " >/dev/null ||
    fail "the source archive's CMakeLists.txt is not version $version"

echo "== release $version of commit $commit in dist/:"
ls -l dist
