#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# debian_archive (scripts/debian_root.sh) on apt configurations written for the purpose:
#     tests/test_debian_archive.sh <scripts/debian_root.sh>
set -euo pipefail
source "$1"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# case <name> <expected address, or "none"> <file>=<content>...: an apt folder with those files.
case_() {
    local name="$1" expected="$2" etc="$tmp/$1" got
    shift 2
    mkdir -p "$etc/sources.list.d"
    for file in "$@"; do
        printf '%s\n' "${file#*=}" >"$etc/${file%%=*}"
    done
    got="$(debian_archive "$etc" bookworm)" || got=none
    if [ "$got" = "$expected" ]; then
        echo "PASS: $name"
    else
        echo "FAIL: $name: expected $expected, got $got"
        failures=$((failures + 1))
    fi
}

case_ deb822_after_security http://mirror.example/debian "sources.list.d/debian.sources=Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main

Types: deb
# a comment inside the stanza
URIs: http://mirror.example/debian http://second.example/debian
Suites: bookworm bookworm-updates
Components: main contrib"

case_ one_line_with_options http://mirror.example/debian "sources.list=# deb http://old.example/debian bookworm main
deb-src http://src.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] http://upd.example/debian bookworm-updates main
deb [signed-by=/usr/share/keyrings/k.gpg] http://mirror.example/debian bookworm main non-free"

case_ sources_list_before_parts http://first.example/debian \
    "sources.list=deb http://first.example/debian bookworm main" \
    "sources.list.d/a.sources=Types: deb
URIs: http://second.example/debian
Suites: bookworm
Components: main"

case_ parts_by_name http://a.example/debian \
    "sources.list.d/b.list=deb http://b.example/debian bookworm main" \
    "sources.list.d/a.sources=Types: deb
URIs: http://a.example/debian
Suites: bookworm
Components: main"

case_ disabled_and_source_only http://mirror.example/debian "sources.list.d/d.sources=Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

types: deb deb-src
uris: http://mirror.example/debian
suites: bookworm
components:
 main"

case_ third_party_without_main http://mirror.example/debian \
    "sources.list.d/a-vendor.list=deb http://vendor.example/linux/debian bookworm stable" \
    "sources.list.d/debian.sources=Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main"

case_ codename_before_alias http://mirror.example/debian \
    "sources.list.d/a-browser.list=deb http://browser.example/deb stable main" \
    "sources.list.d/debian.list=deb http://mirror.example/debian bookworm main"

case_ alias_alone http://mirror.example/debian "sources.list=deb http://mirror.example/debian stable main"

case_ other_release_only none "sources.list=deb http://mirror.example/debian trixie main"

case_ other_files_ignored none "sources.list.d/debian.sources.disabled=Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main"

case_ nothing none

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
