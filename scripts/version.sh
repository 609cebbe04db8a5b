#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/debian_package.sh and scripts/release.sh.

# project_version <source folder>: the version that CMakeLists.txt's project() names, as 1.0.0.
project_version() {
    local v
    v="$(sed -nE 's/^project\(spectrophotometer VERSION ([0-9][^ )]*).*/\1/p' "$1/CMakeLists.txt")"
    [ -n "$v" ] || { echo "$1/CMakeLists.txt names no project VERSION" >&2; return 1; }
    echo "$v"
}

# commit_time <source folder>: exports SOURCE_DATE_EPOCH, unless set, as the commit's time, which
# dates a snapshot's changelog entry and to which the packages clamp every time stamp.
commit_time() {
    : "${SOURCE_DATE_EPOCH:=$(git -c safe.directory="$1" -C "$1" log -1 --format=%ct 2>/dev/null)}"
    [ -z "$SOURCE_DATE_EPOCH" ] || export SOURCE_DATE_EPOCH
}

# snapshot_of <source folder>: empty for a release (CHANGELOG.md's [Unreleased] empty); else
# git<commit date, UTC>.<short hash>, as in 1.0.0+git20261217.56aabf1-1+deb12 (after 1.0.0-1+deb12).
snapshot_of() {
    awk '/^## / { in_it = ($0 == "## [Unreleased]"); next } in_it && NF { found = 1; exit }
        END { exit !found }' "$1/CHANGELOG.md" || return 0
    TZ=UTC0 git -c safe.directory="$1" -C "$1" log -1 --date=format-local:%Y%m%d \
        --format='git%cd.%h' --abbrev=7 || {
        echo "CHANGELOG.md holds changes under [Unreleased], and no git history names the" \
            "snapshot" >&2
        return 1
    }
}
