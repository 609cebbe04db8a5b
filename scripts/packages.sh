#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs Debian/Ubuntu packages that are missing, as root or
# through sudo.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# can_be_root: stops the script with a clear message when it can neither act as root nor ask sudo.
can_be_root() {
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "This needs root to change the system (install packages, add a locale), and sudo" \
            "is not installed: run this as root, or install sudo and add your user to the" \
            "sudo group" >&2
        exit 1
    fi
}

# apt-get waiting up to ten minutes for apt's own lock, which another program may hold for a while
# (unattended-upgrades on a machine's first boot), rather than failing at once.
apt_get=(apt-get -o DPkg::Lock::Timeout=600)

# apt_locked <command...>: runs the command as root while no other of these scripts changes this
# machine's packages (CI fetches packages beside its builds, and both may need apt): apt-get
# update and install, one after the other, under one lock beside apt's own, whatever $TMPDIR is.
apt_locked() {
    as_root flock /var/lib/apt/spectro-apt.lock "$@"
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
    if [ "${#missing[@]}" -gt 0 ]; then
        can_be_root
        echo "Installing: ${missing[*]}"
        apt_locked "${apt_get[@]}" update -qq
        apt_locked env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq \
            ${options[@]+"${options[@]}"} "${missing[@]}"
    fi
}

# need_build_deps <source folder>: installs what debian/control's Build-Depends names (with
# build-essential) and this system lacks: the one list of what the build needs. dpkg-checkbuilddeps
# tells what is missing, apt-get build-dep installs it.
need_build_deps() {
    local unmet
    need_packages dpkg-dev
    unmet="$(cd "$1" && dpkg-checkbuilddeps 2>&1)" && return 0
    can_be_root
    echo "Installing what debian/control's Build-Depends names: ${unmet##*dependencies: }"
    apt_locked "${apt_get[@]}" update -qq
    apt_locked env DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" build-dep -y -qq "$1"
}
