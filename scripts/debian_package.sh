#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages of the commit as Debian's build daemons do: the source package, built
# by sbuild in unshare mode in a throwaway copy of a minimal root holding only the Build-Depends,
# its tests run (for arm64 and armhf under qemu), then lintian:
#     scripts/debian_package.sh <bookworm|trixie> [arm64|armhf] [folder]
# Into build-deb[-<arch>][-debian13]/ or the folder given; for this machine's architecture built
# again from scratch to the same bytes (docs/development.md, "Making the packages yourself").
set -euo pipefail
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/version.sh"
source "$root_dir/scripts/debian_root.sh"

release="${1:-}"
case "$release" in
    bookworm) debian=12 suffix="" ;;
    trixie) debian=13 suffix=-debian13 ;;
    *) echo "usage: $0 <bookworm|trixie> [arm64|armhf] [folder]" >&2 && exit 2 ;;
esac
shift
build_arch="$(dpkg --print-architecture)" target="$build_arch"
case "${1:-}" in arm64 | armhf) target="$1" && shift ;; esac
[ "$(id -u)" -eq 0 ] || { echo "$0 must run as root (mmdebstrap, sbuild)" >&2; exit 1; }
need_packages --no-install-recommends sbuild mmdebstrap uidmap git xz-utils dpkg-dev
need_subordinate_ids
roots="${SPECTRO_ROOTS:-/var/tmp/spectro-roots}"
tarball="$roots/$release-buildd.tar"
# With apt's own solver: for a cross build sbuild copies this machine's into a root that lacks one,
# and Debian 12's does not run on Debian 13.
root_tarball "$release" "$tarball" --variant=buildd --include=apt-utils
# What sbuild's roots fetch and compile, kept, owned by their root (root's first subordinate id).
sub_id="$(awk -F: '$1 == "root" { printf "%s%s", s, $2; s = ":"; nextfile }' /etc/sub{u,g}id)"
apt_cache="$roots/sbuild-apt-$release"
ccache_dir="$roots/sbuild-ccache"
for d in "$apt_cache" "$ccache_dir"; do
    mkdir -p "$d" && chown "$sub_id" "$d"
    # What another owner left there (another root's apt) would refuse the roots' apt.
    find "$d" -mindepth 1 -maxdepth 1 ! -uid "${sub_id%%:*}" -exec rm -rf {} +
done
[ -f "$ccache_dir/ccache.conf" ] || echo "max_size = 4G" >"$ccache_dir/ccache.conf"
chown "$sub_id" "$ccache_dir/ccache.conf"
[ "${SETUP_ONLY:-0}" != 1 ] || { echo "== what the build needs is there"; exit 0; }
out="$root_dir/build-deb"
[ "$target" = "$build_arch" ] || out+="-$target"
out="$(realpath -m "${1:-$out$suffix}")"

git=(git -c safe.directory="$root_dir" -C "$root_dir")
commit_time "$root_dir"
version="$(project_version "$root_dir")"
snapshot="$(snapshot_of "$root_dir")"
upstream="$version${snapshot:++$snapshot}"
changelog_version="$(dpkg-parsechangelog -l "$root_dir/debian/changelog" -S Version)"
[ "$changelog_version" = "$version-1" ] ||
    { echo "debian/changelog's newest entry is $changelog_version, not $version-1" >&2; exit 1; }
package_version="$upstream-1+deb$debian"

src="$out/source"
rm -rf "$out"/spectrophotometer[_-]* "$src" "$out/again"
# The source package, made in source/: the upstream archive is the commit without debian/.
mkdir -p "$src"
"${git[@]}" archive --format=tar --prefix="spectrophotometer-$upstream/" HEAD -- . ':!debian' |
    xz -6 -T1 >"$src/spectrophotometer_$upstream.orig.tar.xz"
"${git[@]}" archive --format=tar --prefix="spectrophotometer-$upstream/" HEAD | tar -C "$src" -x
tree="$src/spectrophotometer-$upstream"
maintainer="$(sed -n 's/^Maintainer: //p' "$tree/debian/control")"
# Its distribution is the release built for, which sbuild writes into the .changes too.
{ printf '%s (%s) %s; urgency=medium\n\n' spectrophotometer "$package_version" "$release"
    if [ -n "$snapshot" ]; then
        printf '  * A snapshot after %s, not a release: what it changes is under\n' "$version"
        printf '    Unreleased in CHANGELOG.md.\n'
    fi
    printf '  * Built for Debian %s from %s-1.\n' "$debian" "$upstream"
    printf '\n -- %s  %s\n\n' "$maintainer" \
        "$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S +0000')"
    cat "$tree/debian/changelog"
} >"$tree/debian/changelog.new"
mv "$tree/debian/changelog.new" "$tree/debian/changelog"
(cd "$src" && dpkg-source -b "spectrophotometer-$upstream" >/dev/null && rm -rf "$tree")
dsc="$src/spectrophotometer_$package_version.dsc"

# sbuild_in <folder> <TZ> [sbuild options...]: one build of the source package, into the folder.
sbuild_in() {
    local dir="$1" tz="$2" config environment
    shift 2
    mkdir -p "$dir"
    # The compilers' cache hashes paths relative to /build, where sbuild makes each build's folder
    # with a random name, and neither dpkg-buildflags' prefix map for it nor Qt Test's folders.
    environment="TZ => '$tz'"
    if [ "${CMAKE_CXX_COMPILER_LAUNCHER:-}" = ccache ]; then
        environment+=", CCACHE_DIR => '/var/cache/ccache', CCACHE_BASEDIR => '/build',
            CCACHE_NOHASHDIR => '1', CCACHE_IGNOREOPTIONS =>
            '-ffile-prefix-map=* -DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*',
            CMAKE_C_COMPILER_LAUNCHER => 'ccache', CMAKE_CXX_COMPILER_LAUNCHER => 'ccache'"
        set -- "$@" --add-depends=ccache:native
    fi
    config="$dir/sbuild.conf"
    cat >"$config" <<EOF
\$unshare_bind_mounts = [
    { directory => '$apt_cache', mountpoint => '/var/cache/apt/archives' },
    { directory => '$ccache_dir', mountpoint => '/var/cache/ccache' },
];
\$build_environment = { $environment };
\$lintian_opts = ['--fail-on', 'error,warning', '--info', $lintian_options];
\$lintian_require_success = 1;
\$apt_keep_downloaded_packages = 1;
1;
EOF
    (cd "$dir" && SBUILD_CONFIG="$config" \
        DEB_BUILD_OPTIONS="parallel=${PARALLEL:-2} ${DEB_BUILD_OPTIONS:-}" \
        sbuild --chroot-mode=unshare --chroot="$tarball" --dist="$release" --nolog \
        --build-dir="$dir" --no-apt-upgrade --no-apt-distupgrade "$@" "$dsc")
    rm -f "$config"
}

# A snapshot's long version makes the virtual instrument's file name longer than lintian likes
# (package-has-long-file-name); a release's is not.
lintian_options=""
[ -z "$snapshot" ] || lintian_options="'--suppress-tags', 'package-has-long-file-name'"
cross=()
# sbuild's default profiles for a cross build add nocheck: the tests run under qemu all the same.
[ "$target" = "$build_arch" ] || cross=(--host="$target" --profiles=cross)
echo "== sbuild $(basename "$dsc") for $target on Debian $debian (in a copy of $tarball)"
sbuild_in "$out" UTC --run-lintian ${cross[@]+"${cross[@]}"} 2>&1 | tee "$out/sbuild.log"
# ctest's count, which a build that left the tests out (nocheck) lacks.
tests="$(sed -nE 's/^100% tests passed, 0 tests failed out of ([0-9]+)$/\1/p' "$out/sbuild.log")"
rm "$out/sbuild.log"
[ -n "$tests" ] || { echo "the build ran no tests" >&2; exit 1; }
echo "== the build ran $tests tests${cross[*]:+ under qemu}, every one passed"
changes="$out/spectrophotometer_${package_version}_$target.changes"
debs=("$out"/spectrophotometer*_"${package_version}_$target.deb")
[ -f "$changes" ] && [ -f "${changes%.changes}.buildinfo" ] && [ "${#debs[@]}" -eq 4 ] ||
    { echo "sbuild did not make the four packages of $package_version" >&2; exit 1; }

if [ "$target" = "$build_arch" ]; then
    # Nothing of where or when it is built may reach the packages (every time is the commit's).
    echo "== built again from scratch: the same bytes?"
    failed=0
    mkdir "$out/again"
    sbuild_in "$out/again" Pacific/Kiritimati --no-run-lintian --profiles=nocheck \
        >"$out/again/sbuild.log" 2>&1 || { cat "$out/again/sbuild.log" >&2; exit 1; }
    for deb in "${debs[@]}"; do
        name="$(basename "$deb")"
        cmp -s "$deb" "$out/again/$name" &&
            echo "$name: the same bytes ($(sha256sum <"$deb" | cut -d' ' -f1))" && continue
        echo "$name differs when built again:" >&2
        need_packages --no-install-recommends diffoscope-minimal
        diffoscope "$out/again/$name" "$deb" | head -n 200 >&2 || true
        failed=1
    done
    [ "$failed" -eq 0 ] || exit 1
    rm -rf "$out/again"
    mv "$src"/* "$out/"
fi
rm -rf "$src"
ls -l "$out"
