#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the other scripts: installs Debian/Ubuntu packages that are missing, as root or
# through sudo.

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt_locked <command...>: runs the command as root while no other of these scripts changes this
# machine's packages (CI installs on clean systems beside its builds, and both may need apt).
apt_locked() {
    as_root flock "${TMPDIR:-/tmp}/spectro-apt.lock" "$@"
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
        echo "Installing: ${missing[*]}"
        apt_locked apt-get update -qq
        apt_locked env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            ${options[@]+"${options[@]}"} "${missing[@]}"
    fi
}

# need_utf8_locale de_DE: generates the de_DE.UTF-8 locale unless the system has it.
need_utf8_locale() {
    need_packages locales
    if ! locale -a 2>/dev/null | grep -ix "$1.utf8" >/dev/null; then
        echo "Generating the $1.UTF-8 locale"
        # Listed in /etc/locale.gen as well, so that a later locale-gen (run whenever apt updates
        # the locales package) keeps it.
        if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
            grep -qx "$1.UTF-8 UTF-8" /etc/locale.gen ||
                echo "$1.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
            as_root locale-gen
        else
            as_root localedef -i "$1" -f UTF-8 "$1.UTF-8"
        fi
    fi
}
