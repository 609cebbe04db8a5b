#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages of the commit from debian/, the Debian way: dpkg-buildpackage (dh,
# the tests in dh_auto_test), a second pack of the same build that must give the same bytes, and
# lintian on everything:
#     scripts/debian_package.sh                   build-deb/: the source package and this
#                                                 machine's binary packages
#     scripts/debian_package.sh arm64|armhf       build-deb-<arch>/: the binary packages for a
#                                                 Raspberry Pi, cross-compiled with Debian's
#                                                 multiarch packages, the tests under qemu
# ($BUILD_SUFFIX follows: scripts/debian13.sh makes build-deb-debian13/, build-deb-arm64-debian13/;
# a folder given after the architecture replaces the default). The folder receives
# spectrophotometer_<version>.dsc with its .orig.tar.xz and .debian.tar.xz, the binary packages
# with their -dbgsym, and the .buildinfo and .changes of the build.
# The version is CMakeLists.txt's, or between releases a snapshot of the commit
# (scripts/version.sh), revised for the Debian release built on: 1.0.0-1+deb12, 1.0.0-1+deb13,
# so that the packages of both can lie side by side and the newer release's is the newer package.
# An entry for that version heads debian/changelog. What the build needs is debian/control's
# Build-Depends, installed with apt-get build-dep (for arm64 and armhf: scripts/target.sh's list).
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/version.sh"
source "$root_dir/scripts/target.sh"
target="$(dpkg --print-architecture)"
case "${1:-}" in arm64 | armhf) target="$1" && shift ;; esac
# What dpkg-buildpackage builds: the source and the binaries, or another architecture's binaries;
# and what it packs again.
what=() again=(-b)
can_be_root
need_build_deps "$root_dir"
# git makes the upstream archive and names a snapshot.
need_packages git lintian xz-utils
if [ "$target" != "$(dpkg --print-architecture)" ]; then
    # The cross compiler, the target's libraries and qemu (scripts/target.sh); dpkg-buildpackage
    # checks Build-Depends for the target.
    select_target "$target"
    what=(-a "$target" -B) again=(-a "$target" -B)
fi
out="$(realpath -m "${1:-$(deb_dir "$target")}")"
[ "${SETUP_ONLY:-0}" != 1 ] || { echo "== what the build needs is installed"; exit 0; }

git=(git -c safe.directory="$root_dir" -C "$root_dir")
commit_time "$root_dir"
version="$(project_version "$root_dir")"
snapshot="$(snapshot_of "$root_dir")"
upstream="$version${snapshot:++$snapshot}"
changelog_version="$(dpkg-parsechangelog -l "$root_dir/debian/changelog" -S Version)"
[ "$changelog_version" = "$version-1" ] ||
    { echo "debian/changelog's newest entry is $changelog_version, not $version-1" >&2; exit 1; }
# The Debian release built on: 12 on bookworm, 13 on trixie; none on another system.
debian_release="$(. /etc/os-release && [ "${ID:-}" = debian ] &&
    [[ "${VERSION_ID:-}" =~ ^[0-9]+$ ]] && echo "$VERSION_ID $VERSION_CODENAME" || true)"
package_version="$upstream-1${debian_release:++deb${debian_release%% *}}"

mkdir -p "$out"
rm -rf "$out"/spectrophotometer[_-]* "$out/first-pack"
# The upstream archive is the commit without debian/; the same commit gives the same bytes.
"${git[@]}" archive --format=tar --prefix="spectrophotometer-$upstream/" HEAD -- . ':!debian' |
    xz -6 -T1 >"$out/spectrophotometer_$upstream.orig.tar.xz"
"${git[@]}" archive --format=tar --prefix="spectrophotometer-$upstream/" HEAD | tar -C "$out" -x
tree="$out/spectrophotometer-$upstream"
if [ "$package_version" != "$version-1" ]; then
    maintainer="$(sed -n 's/^Maintainer: //p' "$tree/debian/control")"
    { if [ -n "$snapshot" ]; then
        printf '%s (%s) UNRELEASED; urgency=medium\n\n' spectrophotometer "$package_version"
        printf '  * A snapshot after %s, not a release: what it changes is under\n' "$version"
        printf '    Unreleased in CHANGELOG.md.\n'
    else
        printf '%s (%s) %s; urgency=medium\n\n' spectrophotometer "$package_version" \
            "${debian_release#* }"
    fi
        [ -z "$debian_release" ] ||
            printf '  * Built for Debian %s from %s-1.\n' "${debian_release%% *}" "$upstream"
        printf '\n -- %s  %s\n\n' "$maintainer" \
            "$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S +0000')"
        cat "$tree/debian/changelog"
    } >"$tree/debian/changelog.new"
    mv "$tree/debian/changelog.new" "$tree/debian/changelog"
fi
trap 'rm -rf "$tree"' EXIT
# Built with the compilers' cache (ccache, as CI builds), the tree's paths are hashed relative to
# it, and neither dpkg-buildflags' -ffile-prefix-map (which maps the tree to ".") nor Qt Test's
# folders (which the tests undefine again) at all: the tree of another snapshot has another name,
# but the same sources compile to the same objects.
if [ -n "${CCACHE_DIR:-}" ]; then
    export CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=1
    export CCACHE_IGNOREOPTIONS='-ffile-prefix-map=* -DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*'
fi

echo "== dpkg-buildpackage${what[*]:+ ${what[*]}} in $tree"
(cd "$tree" && umask 022 &&
    DEB_BUILD_OPTIONS="parallel=${PARALLEL:-2} ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc ${what[@]+"${what[@]}"})
changes="$out/spectrophotometer_${package_version}_$target.changes"
buildinfo="$out/spectrophotometer_${package_version}_$target.buildinfo"
debs=("$out"/spectrophotometer*_"${package_version}_$target.deb")
[ -f "$changes" ] && [ -f "$buildinfo" ] && [ "${#debs[@]}" -eq 4 ] ||
    { echo "dpkg-buildpackage did not make the four packages of $package_version" >&2; exit 1; }

# Packed again from the same build, later, under another time zone and umask: nothing of when it
# is packed may reach the packages (every time stamp is the commit's). The first pack's files,
# .buildinfo and .changes included, are the ones kept.
echo "== packed again: the same bytes?"
mkdir "$out/first-pack"
cp -p "${debs[@]}" "$buildinfo" "$changes" "$out/first-pack/"
# dh_prep leaves the -dbgsym packages' folders, whose DEBIAN/ of the first pack would count in the
# second's Installed-Size.
rm -rf "$tree"/debian/.debhelper/*/dbgsym-root
sleep 1
(cd "$tree" && umask 002 && export TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS="nocheck" &&
    dpkg-buildpackage -us -uc -nc "${again[@]}") >"$out/second-pack.log" 2>&1 ||
    { cat "$out/second-pack.log" >&2; exit 1; }
failed=0
for deb in "${debs[@]}"; do
    name="$(basename "$deb")"
    if cmp -s "$deb" "$out/first-pack/$name"; then
        echo "$name: the same bytes ($(sha256sum <"$deb" | cut -d' ' -f1))"
    else
        echo "$name differs when packed again:" >&2
        need_packages --no-install-recommends diffoscope-minimal
        diffoscope "$out/first-pack/$name" "$deb" | head -n 200 >&2 || true
        failed=1
    fi
done
mv -f "$out/first-pack/"* "$out/"
rmdir "$out/first-pack"
rm -rf "$out/second-pack.log" "$tree"
[ "$failed" -eq 0 ] || exit 1

echo "== lintian $(basename "$changes")"
# A snapshot's long version makes the virtual instrument's file name longer than lintian likes
# (package-has-long-file-name); a release's is not.
suppress=()
[ -z "$snapshot" ] || suppress=(--suppress-tags package-has-long-file-name)
lintian --fail-on error,warning --info ${suppress[@]+"${suppress[@]}"} "$changes" \
    2> >(grep -v 'running with root privileges' >&2)
ls -l "$out"
