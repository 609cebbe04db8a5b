#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release of the commit checked out, in dist/: the Debian packages, a source archive of
# the commit (git archive) and SHA256SUMS; then checks that the sums verify and that every
# package carries the project's version, in its name, its control data and its changelog, and
# the program's AppStream release too.
#     scripts/release.sh [target...]
# A target is an architecture built on this machine with package.sh (amd64, arm64, armhf), or
# one built in the Debian 13 root by scripts/debian13.sh, as root: debian13 (amd64),
# debian13-arm64, debian13-armhf. By default all six.
# Refuses when the working tree differs from the commit, or when the version in CMakeLists.txt is
# not the newest release in CHANGELOG.md.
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
    echo "== the packages for $t"
    case "$t" in
        debian13)
            scripts/debian13.sh ./package.sh
            folders+=("$root_dir/build-debian13")
            ;;
        debian13-*)
            scripts/debian13.sh ./package.sh "${t#debian13-}"
            folders+=("$root_dir/build-${t#debian13-}-debian13")
            ;;
        *)
            ./package.sh "$t"
            folders+=("$(source scripts/target.sh && target_build_dir "$t")")
            ;;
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
        cp "${debs[0]}" dist/
    done
done
source_archive="spectrophotometer-$version.tar.gz"
git archive --format=tar.gz --prefix="spectrophotometer-$version/" -o "dist/$source_archive" \
    "$commit"
(cd dist && sha256sum -- *.deb "$source_archive" >SHA256SUMS)

echo "== the sums"
(cd dist && sha256sum -c SHA256SUMS)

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
    grep -q "^project(spectrophotometer VERSION $version " ||
    fail "the source archive's CMakeLists.txt is not version $version"

echo "== release $version of commit $commit in dist/:"
ls -l dist
