#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs missing Debian/Ubuntu packages, as root or through sudo.

# can_be_root: stops the script with a clear message when it can neither act as root nor ask sudo.
can_be_root() {
    [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null || { echo "This needs root to install" \
        "packages, and sudo is not installed: run this as root, or install sudo and add your" \
        "user to the sudo group" >&2; exit 1; }
}

# apt_locked <apt-get arguments...>: apt-get as root, waiting up to ten minutes for apt's lock (a
# first boot's unattended-upgrades), and for any other of these scripts (CI's legs beside).
apt_locked() {
    $([ "$(id -u)" -eq 0 ] || echo sudo) flock /var/lib/apt/spectro-apt.lock \
        env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# need_packages [apt-get options] <package>...
need_packages() {
    local options=() missing=() p
    while [ "${1:-}" != "${1#-}" ]; do
        options+=("$1")
        shift
    done
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep "install ok installed" >/dev/null ||
            missing+=("$p")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    can_be_root
    echo "Installing: ${missing[*]}"
    apt_locked update -qq
    apt_locked install -y -qq ${options[@]+"${options[@]}"} "${missing[@]}"
}

# need_build_deps <source folder>: installs what debian/control's Build-Depends names (with
# build-essential) and this system lacks: dpkg-checkbuilddeps tells, apt-get build-dep installs.
need_build_deps() {
    local unmet
    need_packages dpkg-dev
    unmet="$(cd "$1" && dpkg-checkbuilddeps 2>&1)" && return 0
    can_be_root
    echo "Installing what debian/control's Build-Depends names: ${unmet##*dependencies: }"
    apt_locked update -qq
    apt_locked build-dep -y -qq "$1" || {
        echo "apt cannot install the Build-Depends (above). The program needs Qt 6.4 or later:" \
            "Debian 12 or 13, Ubuntu 24.04 or later, Raspberry Pi OS on Debian 12 or 13." >&2
        exit 1
    }
}
