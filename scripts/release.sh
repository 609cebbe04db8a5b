#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release of the commit checked out, in dist/: the Debian packages that the install tests
# installed (the very files, copied with their SHA-256 sums to each folder's installed/ by
# scripts/check_install.sh before it installed them), the .buildinfo of each build, which must
# name those bytes, a source archive of the commit (git archive), the Debian source packages that
# scripts/debian_package.sh made of it for Debian 12 and 13 (.dsc, .orig.tar.xz, .debian.tar.xz;
# unpacked here and compared with the commit) and SHA256SUMS. It
# compares dist/SHA256SUMS with the sums of the files installed and
# fails on any difference, and when a build folder's package is no longer the file installed
# from it (made again since: the sums are stale). Then it verifies the
# sums as a user does, in a fresh folder holding only copies of the files (and shows that a
# changed byte fails there), and checks that every package carries the version, in its name, its
# control data and its changelog, and the program's AppStream release too.
#     scripts/release.sh [target...]
# A target is an architecture whose Debian 12 packages scripts/debian_package.sh made (amd64, arm64,
# armhf), or whose Debian 13 ones it made (debian13, debian13-arm64, debian13-armhf). By default
# all six. Nothing is packed again here.
# While CHANGELOG.md holds changes under [Unreleased], what it makes is a snapshot, whose version
# says so (scripts/version.sh), never a second package of a released version. Refuses when the
# working tree differs from the commit, when the version in CMakeLists.txt is not the newest
# release in CHANGELOG.md, or when a package is not the file that was installed.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root_dir"

fail() {
    echo "release: $*" >&2
    exit 1
}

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

[ $# -gt 0 ] || set -- amd64 arm64 armhf debian13 debian13-arm64 debian13-armhf
source scripts/target.sh
folders=()
for t in "$@"; do
    case "$t" in
        debian13) folders+=("$(BUILD_SUFFIX=-debian13 deb_dir "$(dpkg --print-architecture)")") ;;
        debian13-*) folders+=("$(BUILD_SUFFIX=-debian13 deb_dir "${t#debian13-}")") ;;
        *) folders+=("$(BUILD_SUFFIX='' deb_dir "$t")") ;;
    esac
done

rm -rf dist
mkdir dist
installed_sums=() dscs=()
for f in "${folders[@]}"; do
    installed="$f/installed"
    [ -f "$installed/SHA256SUMS" ] ||
        fail "$installed holds no SHA256SUMS: install the packages with check_install.sh first"
    (cd "$installed" && sha256sum --check --quiet SHA256SUMS) ||
        fail "the files in $installed are not those that were installed"
    buildinfos=("$f"/spectrophotometer_*.buildinfo)
    [ "${#buildinfos[@]}" -eq 1 ] && [ -f "${buildinfos[0]}" ] ||
        fail "expected one .buildinfo in $f (scripts/debian_package.sh)"
    for name in spectrophotometer spectrophotometer-virtual-instrument; do
        debs=("$installed/${name}_"*.deb)
        [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] ||
            fail "expected one $name package in $installed"
        deb="$(basename "${debs[0]}")"
        # Packages made again after the install test make its sums stale.
        cmp -s "${debs[0]}" "$f/$deb" ||
            fail "$f/$deb is not the file installed from $installed: install it again"
        # The .buildinfo names the build of these very bytes.
        grep -qx " $(sha256sum <"${debs[0]}" | cut -d' ' -f1) [0-9]* $deb" "${buildinfos[0]}" ||
            fail "${buildinfos[0]} is not the build of $deb"
        [ ! -e "dist/$deb" ] || fail "two packages are named $deb"
        cp "${debs[0]}" dist/
    done
    cp "${buildinfos[0]}" dist/
    installed_sums+=("$installed/SHA256SUMS")
    # The builds on this machine's architecture made the source package of their Debian release.
    for dsc in "$f"/spectrophotometer_*.dsc; do [ ! -f "$dsc" ] || dscs+=("$dsc"); done
done
source_archive="spectrophotometer-$upstream.tar.gz"
git archive --format=tar.gz --prefix="spectrophotometer-$upstream/" -o "dist/$source_archive" \
    "$commit"
# The Debian source packages of this commit (scripts/debian_package.sh), one per Debian release:
# their files, as each .dsc lists them, unpack to the commit's tree, debian/changelog aside (an
# entry for the version built heads it) and the .pc folder that dpkg-source adds for quilt. Both
# share the .orig.tar.xz, which must then be the same bytes.
[ "${#dscs[@]}" -gt 0 ] || fail "no Debian source package (.dsc) in ${folders[*]}"
source_files=()
for dsc_path in "${dscs[@]}"; do
    debian_dir="$(dirname "$dsc_path")" dsc="$(basename "$dsc_path")"
    mapfile -t files < <(echo "$dsc"
        sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$dsc_path")
    for f in "${files[@]}"; do
        if [ -e "dist/$f" ]; then
            cmp -s "$debian_dir/$f" "dist/$f" || fail "two different files are named $f"
        else
            cp "$debian_dir/$f" dist/
            source_files+=("$f")
        fi
    done
    echo "== the Debian source package $dsc against the commit"
    unpacked="$(mktemp -d)"
    # dpkg-source checks each file against the sums in the .dsc (unsigned: it says so).
    (cd dist && dpkg-source -x "$dsc" "$unpacked/package" >/dev/null 2>&1) ||
        fail "dpkg-source cannot unpack dist/$dsc, or its files do not match its sums"
    mkdir "$unpacked/commit"
    git archive "$commit" | tar -C "$unpacked/commit" -x
    changelog_lines="$(wc -l <"$unpacked/commit/debian/changelog")"
    if ! diff -r --exclude=changelog --exclude=.pc "$unpacked/commit" "$unpacked/package" >&2 ||
        ! diff "$unpacked/commit/debian/changelog" \
            <(tail -n "$changelog_lines" "$unpacked/package/debian/changelog") >&2; then
        rm -rf "$unpacked"
        fail "the source package is not the commit (above)"
    fi
    rm -rf "$unpacked"
    echo "$dsc and its $((${#files[@]} - 1)) files unpack to commit $commit"
done
(cd dist && sha256sum -- *.deb *.buildinfo "$source_archive" "${source_files[@]}" >SHA256SUMS)

echo "== dist/SHA256SUMS against the sums of the files installed"
# same_sums <dist sums> <installed sums...>: the packages' lines of the one are those of the others.
same_sums() {
    local dist="$1"
    shift
    diff <(grep '\.deb$' "$dist" | LC_ALL=C sort) <(cat "$@" | LC_ALL=C sort) >&2
}
same_sums dist/SHA256SUMS "${installed_sums[@]}" ||
    fail "dist/SHA256SUMS differs from the sums of the files installed (above)"
echo "the $(grep -c '\.deb$' dist/SHA256SUMS) packages are the files installed, by their sums"
# The comparison fails on a sum that differs, and on one missing.
mutated="$(mktemp)"
sed '1s/^./x/' dist/SHA256SUMS >"$mutated"
if same_sums "$mutated" "${installed_sums[@]}" 2>/dev/null; then
    rm -f "$mutated"
    fail "the comparison passed on a changed sum"
fi
sed 1d dist/SHA256SUMS >"$mutated"
if same_sums "$mutated" "${installed_sums[@]}" 2>/dev/null; then
    rm -f "$mutated"
    fail "the comparison passed on a missing sum"
fi
rm -f "$mutated"
echo "a changed or a missing sum fails the comparison, as it must"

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
    [ "${deb_version%-*}" = "$upstream" ] || fail "$d is version $deb_version, not $upstream-…"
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
tar -xzOf "dist/$source_archive" "spectrophotometer-$upstream/CMakeLists.txt" |
    grep "^project(spectrophotometer VERSION $version " >/dev/null ||
    fail "the source archive's CMakeLists.txt is not version $version"

if [ -n "$snapshot" ]; then
    echo "== a snapshot after $version, not a release ($upstream: CHANGELOG.md holds changes" \
        "under [Unreleased]), of commit $commit in dist/:"
else
    echo "== release $version of commit $commit in dist/:"
fi
ls -l dist
