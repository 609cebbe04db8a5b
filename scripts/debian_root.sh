#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced after scripts/packages.sh: minimal Debian roots made with mmdebstrap, as tarballs kept for
# sbuild, autopkgtest and piuparts, or thrown away at once. Needs root.

# debian_sources <codename> [apt folder] [this system's codename]: a deb822 stanza for that release
# from the first source of main's binary packages in /etc/apt (apt-get indextargets) whose suite is
# this system's codename, else an alias (stable, ...), with its addresses, keyring and options.
debian_sources() {
    local codename="$1" etc="${2:-/etc/apt}" host="${3:-}" targets entry
    if [ -z "$host" ] && [ -r /etc/os-release ]; then
        host="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    fi
    # Each line "<suite> <file>:<n>", the n-th line of a one-line file or stanza of a deb822 one.
    # shellcheck disable=SC2016 # apt's fields, not the shell's
    targets="$(apt-get -o Dir::Etc="$etc" indextargets --no-release-info \
        --format '$(RELEASE) $(SOURCESENTRY)' 'Target-Of: deb' 'Component: main')" || return
    entry="$(awk -v host="$host" '
        $1 == host && host != "" { print $2; found = 1; exit }
        alias == "" && $1 ~ /^(stable|testing|unstable|sid)$/ { alias = $2 }
        END { if (!found && alias != "") print alias }' <<<"$targets")"
    [ -n "$entry" ] || return 1
    awk -v n="${entry##*:}" -v target="$codename" '
        function tail() { printf "Suites: %s\nComponents: main\n", target }
        FILENAME ~ /\.sources$/ {
            if (/^[ \t]*#/) next
            if (/^[ \t]*$/) { in_stanza = 0; next }
            if (!in_stanza) { in_stanza = 1; stanza++; if (stanza == n) print "Types: deb" }
            if (stanza != n) next
            if (/^[ \t]/) { if (keep) print; next }
            key = tolower($0); sub(/:.*/, "", key)
            keep = key !~ /^(types|suites|components|enabled|architectures)$/
            if (keep) print
            next
        }
        FNR == n {
            sub(/#.*/, ""); print "Types: deb"; i = 2
            if ($i ~ /^\[/) {
                for (; i <= NF; i++) {
                    o = $i; gsub(/[][]/, "", o)
                    if (o ~ /^signed-by=/) print "Signed-By: " substr(o, 11)
                    if ($i ~ /\]$/) break
                }
                i++
            }
            print "URIs: " $i; tail(); exit
        }
        END { if (FILENAME ~ /\.sources$/) tail() }
    ' "${entry%:*}"
}

# release_is_debian <apt lists folder> <codename>: true when every Release file apt fetched
# there says Origin: Debian and that codename; says what it found otherwise.
release_is_debian() {
    local f n=0
    for f in "$1"/*Release; do
        [ -f "$f" ] || continue
        n=$((n + 1))
        if ! grep -qx 'Origin: Debian' "$f" || ! grep -qx "Codename: $2" "$f"; then
            echo "Not the Debian archive's $2: $(basename "$f") says" \
                "$(grep -E '^(Origin|Codename):' "$f" | tr '\n' ' ')(set DEBIAN_MIRROR)" >&2
            return 1
        fi
    done
    [ "$n" -gt 0 ] || { echo "apt fetched no Release file into $1" >&2; return 1; }
}

# root_sources <codename>: the apt source a root of that release is made from, $DEBIAN_MIRROR's
# or the one debian_sources finds.
root_sources() {
    if [ -n "${DEBIAN_MIRROR:-}" ]; then
        echo "deb $DEBIAN_MIRROR $1 main"
    elif ! debian_sources "$1"; then
        echo "No Debian archive found in this machine's apt sources: set DEBIAN_MIRROR" >&2
        return 1
    fi
}

# roots_folder <folder>: makes the roots' folder, or refuses one that another user could change: it
# and every folder above it root's, it writable by no one else, one above only if sticky (/var/tmp).
roots_folder() {
    local top d owner mode
    mkdir -p -m 755 "$1" || return
    top="$(realpath "$1")" d="$top"
    while :; do
        read -r owner mode < <(stat -c '%u %a' "$d")
        if [ "$owner" != 0 ] || { ((8#$mode & 8#022)) &&
            { [ "$d" = "$top" ] || ! ((8#$mode & 8#1000)); }; }; then
            echo "Roots are kept only in a folder that root alone can change: $d is" \
                "$(stat -c '%U:%G %A' "$d")" >&2
            return 1
        fi
        [ "$d" != / ] || return 0
        d="$(dirname "$d")"
    done
}

# debian_mmdebstrap <codename> <output> [mmdebstrap options...]: a minimal root of that release,
# network waits bounded, its mounts private, within $root_minutes (30). $root_source_packages: apt
# serves source packages too. $root_apt_cache (a folder): what apt fetches is kept there for the
# next root (apt checks each against the index), one at a time: locked until the caller ends.
debian_mmdebstrap() {
    local codename="$1" out="$2" sources lib check cache_lock
    shift 2
    need_packages mmdebstrap
    sources="$(root_sources "$codename")" || return
    [ -z "${root_source_packages:-}" ] ||
        sources="$(sed -E 's/^Types: deb$/& deb-src/; s/^deb (.*)/&\ndeb-src \1/' <<<"$sources")"
    if [ -n "${root_apt_cache:-}" ]; then
        mkdir -p -m 755 "$root_apt_cache" && exec {cache_lock}>>"$root_apt_cache.lock" || return
        flock "$cache_lock"
        set -- --skip=essential/unlink --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
            --setup-hook="sync-in $root_apt_cache /var/cache/apt/archives/" "$@" \
            --customize-hook="sync-out /var/cache/apt/archives $root_apt_cache"
    fi
    lib="$(realpath "${BASH_SOURCE[0]}")"
    # mmdebstrap runs the hook with sh -c, the root in $1, before it empties apt's lists.
    check="source \"\$0\" && release_is_debian \"\$1/var/lib/apt/lists\" $codename"
    echo "== making a minimal Debian $codename root: $out"
    # These roots are never booted: dpkg need not wait for each file to reach the disk.
    timeout "$((${root_minutes:-30} * 60))" unshare --mount --propagation private mmdebstrap --variant=minbase \
        --aptopt='Acquire::http::Timeout "30"' --aptopt='Acquire::https::Timeout "30"' \
        --aptopt='Acquire::Retries "3"' --dpkgopt=force-unsafe-io \
        --customize-hook="bash -c '$check' '$lib' \"\$1\"" \
        "$@" "$codename" "$out" - <<<"$sources"
}

# root_tarball <codename> <file> [mmdebstrap options...]: makes the tarball unless it is whole (sum
# in <file>.sha256), root's alone, under a day old and made from today's source and options (in
# <file>.sources); says why it makes it again. A second run waits; none sees a tarball half made.
root_tarball() {
    local codename="$1" tar="$2" lock sources why=""
    shift 2
    roots_folder "$(dirname "$tar")" || return
    exec {lock}>>"$tar.lock"
    flock "$lock"
    sources="$(root_sources "$codename")${*:+$'\n'# mmdebstrap $*}" || return
    if [ ! -f "$tar" ]; then
        why=new
    elif [ "$(stat -c %u "$tar")" != 0 ] || [ -n "$(find "$tar" -maxdepth 0 -perm /022)" ]; then
        why="not root's alone ($(stat -c '%U:%G %A' "$tar"))"
    elif [ -n "$(find "$tar.sources" -maxdepth 0 -mmin +1440 2>/dev/null)" ]; then
        why="more than a day old"
    elif [ "$(cat "$tar.sources" 2>/dev/null)" != "$sources" ]; then
        why="made from other apt sources, or before they were noted"
    elif ! (cd "$(dirname "$tar")" && sha256sum --quiet --check "$(basename "$tar").sha256"); then
        why="changed since it was made"
    fi
    if [ -n "$why" ]; then
        [ "$why" = new ] || echo "$tar is $why: made again" >&2
        rm -f "$tar" "$tar.sha256" "$tar.sources" "$tar.tmp"
        TMPDIR="$(dirname "$tar")" debian_mmdebstrap "$codename" "$tar.tmp" --format=tar "$@" &&
            (cd "$(dirname "$tar")" && sha256sum "$(basename "$tar").tmp") | sed 's/\.tmp$//' \
                >"$tar.sha256" &&
            echo "$sources" >"$tar.sources" && mv "$tar.tmp" "$tar" || return
    fi
    exec {lock}>&-
}

# need_subordinate_ids: gives root 65,536 subordinate user and group ids (/etc/subuid, /etc/subgid)
# after those given, as sbuild's unshare mode needs, unless it has some: the one change to users.
need_subordinate_ids() {
    local f start
    for f in /etc/subuid /etc/subgid; do
        grep -q '^root:' "$f" 2>/dev/null && continue
        start="$(awk -F: 'BEGIN { end = 100000 } $2 + $3 > end { end = $2 + $3 } END { print end }' \
            "$f" 2>/dev/null || echo 100000)"
        echo "== giving root the subordinate ids $start-$((start + 65535)) in $f (for sbuild)"
        echo "root:$start:65536" >>"$f"
    done
}
