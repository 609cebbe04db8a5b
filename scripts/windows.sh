#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program for Windows, in a throwaway Debian 13 root: Qt's base cross-built with mingw-w64 from
# Debian 13's qt6-base source (Debian 13's Qt 6.8 as the host's tools), the program, its tests
# under Wine, its folder, zip and installer (docs/development.md, "For Windows"):
#     scripts/windows.sh [folder]       default build-windows/
# The Qt built is kept in $SPECTRO_ROOTS/windows-qt/ as qt-<key>.tar.xz, its inputs in its
# qt-windows/KEY; one named by $SPECTRO_QT_ARCHIVE, or in ../shared/cache/, serves if its KEY is.
set -euo pipefail
qt_configure=(-release -shared -xplatform win32-g++ -qt-host-path /usr -nomake examples
    -nomake tests -no-opengl -no-dbus -no-icu -qt-libpng -qt-zlib -qt-pcre -qt-freetype
    -qt-harfbuzz -no-libjpeg -no-feature-sql -no-feature-network -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -no-feature-vulkan)

# inside_qt: in the root, Qt for Windows in /opt/qt-windows, from an archive of /qt-in that carries
# the key, or built, its archive then left in /qt-out.
inside_qt() {
    local qt=/opt/qt-windows key archive a src
    key="$(cd /tmp && apt-get source --print-uris qt6-base | awk '/\.dsc'"'"'/ { print $2, $4 }'
        echo "configure ${qt_configure[*]}"
        dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)"
    archive="qt-$(sha256sum <<<"$key" | cut -c1-16).tar.xz"
    for a in /qt-in/*.tar.xz; do
        [ -f "$a" ] && [ "$(tar -xJOf "$a" qt-windows/KEY 2>/dev/null)" = "$key" ] || continue
        echo "== Qt for Windows from $(basename "$a"), built from: $key"
        tar -C /opt -xJf "$a"
        break
    done
    if [ ! -d "$qt" ]; then
        echo "== Qt for Windows, built from: $key"
        mkdir -p /build/qt && cd /build
        apt-get source qt6-base >/dev/null
        src="$(echo /build/qt6-base-*/)"
        cd /build/qt
        "$src/configure" -prefix "$qt" "${qt_configure[@]}" -- \
            -DCMAKE_TOOLCHAIN_FILE=/src/cmake/toolchain-windows.cmake -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
        cmake --build . --parallel "${PARALLEL:-2}"
        cmake --install .
        echo "$key" >"$qt/KEY"
        tar -C /opt --sort=name -cf - qt-windows | xz -T2 -6 >"/qt-out/$archive"
        cd / && rm -rf /build/qt "$src"
    fi
}

# inside_program: in the root, the preset windows (the tests under Wine) on /src, then the zip and
# installer again from a second build, the same bytes; the folder, both, sums and report to /out.
inside_program() {
    local status=0 f
    set -- -DSPECTRO_VERSION_LABEL="$SPECTRO_VERSION_LABEL" -DSPECTRO_BUILD_ID="$SPECTRO_BUILD_ID"
    echo "== the program for Windows, and its tests under Wine"
    mkdir -p /opt/boost && ln -sf /usr/include/boost /opt/boost/boost # Boost's headers alone
    export WINEPREFIX=/root/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
    # Wine's server, started here, serves the tests after it: what it prints is not theirs.
    wineboot -i >/dev/null 2>&1
    # The tests under Wine run the virtual instrument as a program of this machine's.
    cmake -S /src -B /host -DBUILD_TESTING=OFF -DSPECTRO_FIRMWARE=OFF -DSPECTRO_LAB_GUIDE=OFF >/dev/null
    cmake --build /host --target virtual-instrument >/dev/null
    cd /src
    cmake --preset windows -DSPECTRO_HOST_VIRTUAL_INSTRUMENT=/host/virtual-instrument "$@" >/dev/null
    xvfb-run -a cmake --workflow --preset windows || status=$?
    cp build-windows/junit.xml /out/
    [ "$status" -eq 0 ] || exit "$status"
    cmake -DJUNIT=build-windows/junit.xml -P cmake/no_test_skipped.cmake
    echo "== built again in another folder, without the tests: the same zip and installer?"
    cmake --preset windows -B /again -DBUILD_TESTING=OFF "$@" >/dev/null
    cmake --build /again --target windows_packages >/dev/null
    cd build-windows
    for f in spectrophotometer-*.{zip,msi}; do
        cmp "$f" "/again/$f" || { echo "$f differs when built again" >&2; exit 1; }
        echo "$f: the same bytes, $(stat -c %s "$f") bytes"
    done
    sha256sum spectrophotometer-*.{zip,msi} >SHA256SUMS
    cp -r spectrophotometer-*.{zip,msi} SHA256SUMS window-windows.png windows/stage/Spectrophotometer /out/
}
# The caller's compilers' cache is not in the root.
case "${1:-}" in --inside-*) unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER ;; esac
case "${1:-}" in
    --inside-qt) inside_qt; exit ;;
    --inside-program) inside_program; exit ;;
esac

[ "$(id -u)" -eq 0 ] || { echo "$0 must run as root (mmdebstrap)" >&2; exit 1; }
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root_dir/scripts/packages.sh"
source "$root_dir/scripts/debian_root.sh"
out="$(realpath -m "${1:-$root_dir/build-windows}")"
roots="${SPECTRO_ROOTS:-/var/tmp/spectro-roots}"
qt_cache="$roots/windows-qt"
roots_folder "$roots"
mkdir -p -m 755 "$qt_cache" "$out"
offered=("$qt_cache"/qt-*.tar.xz ${SPECTRO_QT_ARCHIVE:+"$SPECTRO_QT_ARCHIVE"}
    "$root_dir"/../shared/cache/qt-*.tar.xz)
hooks=()
for a in "${offered[@]}"; do [ ! -f "$a" ] || hooks+=(--customize-hook="copy-in $(realpath "$a") /qt-in"); done
# The commit, with what the working tree changes in the files it tracks.
tree="$(mktemp)"
trap 'rm -f "$tree"' EXIT
commit="$(git -C "$root_dir" stash create)"
git -C "$root_dir" archive --format=tar "${commit:-HEAD}" >"$tree"
# What the zip and the installer are named after and dated by, and their codes derived from.
source "$root_dir/scripts/version.sh"
commit_time "$root_dir"
label="$(project_version "$root_dir")" && snapshot="$(snapshot_of "$root_dir")" || exit
export SPECTRO_VERSION_LABEL="$label${snapshot:++$snapshot}"
export SPECTRO_BUILD_ID="${commit:-$(git -C "$root_dir" rev-parse HEAD)}"
root_minutes=150 root_source_packages=1 root_apt_cache="$roots/apt-cache-trixie" \
    debian_mmdebstrap trixie /dev/null --variant=apt \
    --include=dpkg-dev,xz-utils,cmake,ninja-build,g++-mingw-w64-x86-64-posix,qt6-base-dev \
    --include=libboost-dev,cmark-gfm,locales,wine,wine64,socat,xvfb,xauth,fonts-dejavu-core \
    --include=gcc-avr,binutils-avr,avr-libc,arduino-core-avr,python3-pil,wixl,msitools,zip \
    --include=faketime,xdotool,g++ \
    --customize-hook='mkdir -p "$1/src" "$1/qt-in" "$1/qt-out" "$1/out"' \
    --customize-hook="tar-in $tree /src" ${hooks[@]+"${hooks[@]}"} \
    --customize-hook='chroot "$1" bash /src/scripts/windows.sh --inside-qt' \
    --customize-hook="sync-out /qt-out $qt_cache" \
    --customize-hook='chroot "$1" bash /src/scripts/windows.sh --inside-program' \
    --customize-hook="sync-out /out $out"
ls -l "$out"
