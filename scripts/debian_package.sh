#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian source package of the commit from debian/ and builds it the Debian way, with
# dpkg-buildpackage (dh, the tests in dh_auto_test), then checks source and packages with lintian:
#     scripts/debian_package.sh [folder]          (build-debian-package/ by default)
#     scripts/debian_package.sh arm64|armhf [folder]
# The folder receives spectrophotometer_<version>.dsc with its .orig.tar.xz and .debian.tar.xz,
# the binary packages and the .buildinfo and .changes of the build. For arm64 or armhf (a
# Raspberry Pi's), only the binary packages are built, cross-compiled with Debian's multiarch
# packages, their tests run under qemu's user-mode emulation (build-debian-package-<arch>/ by
# default). The version is the one of
# CMakeLists.txt, or between releases a snapshot of the commit (scripts/version.sh), for which an
# UNRELEASED entry heads debian/changelog. What the build needs is debian/control's
# Build-Depends, installed with apt-get build-dep.
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/version.sh"
source "$root_dir/scripts/target.sh"
target="$(dpkg --print-architecture)"
case "${1:-}" in arm64 | armhf) target="$1" && shift ;; esac
cross=()
can_be_root
need_build_deps "$root_dir"
if [ "$target" = "$(dpkg --print-architecture)" ]; then
    out="$(realpath -m "${1:-$root_dir/build-debian-package}")"
else
    # The cross compiler, the target's libraries and qemu (scripts/target.sh); dpkg-buildpackage
    # checks Build-Depends for the target.
    select_target "$target"
    out="$(realpath -m "${1:-$root_dir/build-debian-package-$target}")"
    cross=(-a "$target" -B)
fi
need_packages lintian xz-utils
[ "${SETUP_ONLY:-0}" != 1 ] || { echo "== what the build needs is installed"; exit 0; }

git=(git -c safe.directory="$root_dir" -C "$root_dir")
commit_time "$root_dir"
version="$(project_version "$root_dir")"
snapshot="$(snapshot_of "$root_dir")"
upstream="$version${snapshot:++$snapshot}"
changelog_version="$(dpkg-parsechangelog -l "$root_dir/debian/changelog" -S Version)"
[ "${changelog_version%-*}" = "$version" ] ||
    { echo "debian/changelog's newest entry is $changelog_version, not $version-…" >&2; exit 1; }

mkdir -p "$out"
rm -rf "$out"/spectrophotometer[_-]*
# The upstream archive is the commit without debian/; the same commit gives the same bytes.
"${git[@]}" archive --format=tar --prefix="spectrophotometer-$upstream/" HEAD -- . ':!debian' |
    xz -6 -T1 >"$out/spectrophotometer_$upstream.orig.tar.xz"
"${git[@]}" archive --format=tar --prefix="spectrophotometer-$upstream/" HEAD | tar -C "$out" -x
tree="$out/spectrophotometer-$upstream"
if [ -n "$snapshot" ]; then
    maintainer="$(sed -n 's/^Maintainer: //p' "$tree/debian/control")"
    { printf '%s (%s-1) UNRELEASED; urgency=medium\n\n' spectrophotometer "$upstream"
        printf '  * A snapshot after %s, not a release: what it changes is under\n' "$version"
        printf '    Unreleased in CHANGELOG.md.\n\n'
        printf ' -- %s  %s\n\n' "$maintainer" \
            "$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S +0000')"
        cat "$tree/debian/changelog"
    } >"$tree/debian/changelog.new"
    mv "$tree/debian/changelog.new" "$tree/debian/changelog"
fi

echo "== dpkg-buildpackage in $tree"
(cd "$tree" && umask 022 &&
    DEB_BUILD_OPTIONS="parallel=${PARALLEL:-2} ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc ${cross[@]+"${cross[@]}"})
rm -rf "$tree"
changes="$out/spectrophotometer_${upstream}-1_$target.changes"
echo "== lintian $(basename "$changes")"
# A snapshot's long version makes the virtual instrument's file name longer than lintian likes
# (package-has-long-file-name); a release's is not.
suppress=()
[ -z "$snapshot" ] || suppress=(--suppress-tags package-has-long-file-name)
lintian --fail-on error,warning --info ${suppress[@]+"${suppress[@]}"} "$changes" \
    2> >(grep -v 'running with root privileges' >&2)
ls -l "$out"
