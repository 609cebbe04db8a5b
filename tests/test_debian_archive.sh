#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The apt sources scripts/debian_root.sh gives mmdebstrap (debian_sources), on apt configurations
# written for the purpose, and its check of the Release files apt fetched (release_is_debian):
#     tests/test_debian_archive.sh <scripts/debian_root.sh>
set -euo pipefail
# shellcheck source=../scripts/debian_root.sh
source "$1"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
result() { # result <name> <expected> <got>
    if [ "$3" = "$2" ]; then
        echo "PASS: $1"
    else
        printf 'FAIL: %s: expected\n%s\ngot\n%s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# case <name> <expected URIs, or "none"> <file>=<content>...: an apt folder with those files, on
# a bookworm system, asked for trixie.
case_() {
    local name="$1" expected="$2" etc="$tmp/$1" got
    shift 2
    mkdir -p "$etc/sources.list.d"
    for file in "$@"; do
        printf '%s\n' "${file#*=}" >"$etc/${file%%=*}"
    done
    if got="$(debian_sources trixie "$etc" bookworm)"; then
        # Every stanza is for trixie's main alone.
        grep -qx 'Suites: trixie' <<<"$got" && grep -qx 'Components: main' <<<"$got" &&
            grep -qx 'Types: deb' <<<"$got" || got="not for trixie main: $got"
        [ "$(grep -c '^Suites:' <<<"$got")" -eq 1 ] || got="more than one stanza: $got"
        got="$(sed -n 's/^uris: //Ip' <<<"$got")"
    else
        got=none
    fi
    result "$name" "$expected" "$got"
}

case_ deb822_after_security "http://mirror.example/debian http://second.example/debian" "sources.list.d/debian.sources=Types: deb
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

case_ other_release_only none "sources.list=deb http://mirror.example/debian bullseye main"

case_ other_files_ignored none "sources.list.d/debian.sources.disabled=Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main"

case_ nothing none

case_ enabled_false_and_mirror_method mirror+file:///etc/apt/mirrors/debian.list \
    "sources.list.d/debian.sources=Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: False

Types: deb
URIs: mirror+file:///etc/apt/mirrors/debian.list
Suites: bookworm bookworm-updates
Components: main"

# A vendor's repository that names the codename and main, sorted first, is taken: only its
# Release file tells it is not Debian's, and release_is_debian refuses it after fetching.
case_ vendor_first_is_taken http://vendor.example/debian \
    "sources.list.d/a-vendor.list=deb [arch=amd64] http://vendor.example/debian bookworm main" \
    "sources.list.d/debian.list=deb http://mirror.example/debian bookworm main"

# The whole stanza: the keyring and other fields kept, the architectures and the suites not.
mkdir -p "$tmp/whole/sources.list.d"
printf '%s\n' "Types: deb deb-src" "URIs: http://mirror.example/debian" \
    "Suites: bookworm bookworm-updates" "Architectures: amd64" "Components: main contrib" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" >"$tmp/whole/sources.list.d/d.sources"
got="$(debian_sources trixie "$tmp/whole" bookworm)" || got=none
result whole_stanza "Types: deb
URIs: http://mirror.example/debian
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
Suites: trixie
Components: main" "$got"
mkdir -p "$tmp/one/sources.list.d"
printf '%s\n' "deb [ arch=amd64 signed-by=/k.gpg ] http://mirror.example/debian bookworm main" \
    >"$tmp/one/sources.list"
got="$(debian_sources trixie "$tmp/one" bookworm)" || got=none
result one_line_keyring "Types: deb
Signed-By: /k.gpg
URIs: http://mirror.example/debian
Suites: trixie
Components: main" "$got"

# release <name> <expected: yes or no> <Release file's name>=<content>...: a lists folder.
release() {
    local name="$1" expected="$2" lists="$tmp/lists-$1" got=yes
    shift 2
    mkdir -p "$lists"
    for file in "$@"; do
        printf '%s\n' "${file#*=}" >"$lists/${file%%=*}"
    done
    release_is_debian "$lists" trixie 2>"$lists.err" || got=no
    result "release $name" "$expected" "$got"
}
release debian yes "m_debian_dists_trixie_InRelease=Origin: Debian
Label: Debian
Codename: trixie"
release vendor no "v_debian_dists_trixie_InRelease=Origin: Vendor
Codename: trixie"
grep -q "Origin: Vendor" "$tmp/lists-vendor.err" || result "release vendor says so" yes no
release other_codename no "m_debian_dists_bookworm_InRelease=Origin: Debian
Codename: bookworm"
release debian_and_vendor no "m_debian_dists_trixie_InRelease=Origin: Debian
Codename: trixie" "v_debian_dists_trixie_Release=Origin: Vendor
Codename: trixie"
release none_fetched no "m_debian_dists_trixie_main_binary-amd64_Packages=Package: x"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
