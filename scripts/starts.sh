#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the package checks. program_starts <log> <command...> runs the program and passes
# once it has shown its window from its event loop (the line it prints then, when asked with
# QT_LOGGING_RULES) and is still running 10 s later; it then ends the program. It fails if the
# program ends before or within those 10 s, or shows no window within $START_WAIT seconds (300
# by default: a program under qemu on a busy machine may take a minute). What the program printed
# goes to <log>, and to standard error on a failure.
start_mark="spectrophotometer.startup: window shown"
# What asks the program for that line: a caller that clears the environment (env -i) passes these.
start_mark_env=(QT_LOGGING_RULES=spectrophotometer.startup.info=true QT_FORCE_STDERR_LOGGING=1)

# running <pid>: the process is there and has not ended (an unreaped child stays as a zombie).
running() {
    local state
    state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

program_starts() {
    local log="$1" waited=0 gui status=0
    shift
    env "${start_mark_env[@]}" "$@" >"$log" 2>&1 &
    gui=$!
    until grep -qxF "$start_mark" "$log"; do
        if ! running "$gui"; then
            wait "$gui" || status=$?
            cat "$log" >&2
            echo "the program ended before it showed its window (exit status $status)" >&2
            return 1
        fi
        if [ "$waited" -ge "${START_WAIT:-300}" ]; then
            kill -KILL "$gui" 2>/dev/null || true
            wait "$gui" 2>/dev/null || true
            cat "$log" >&2
            echo "the program showed no window within $waited s" >&2
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
    echo "the program showed its window after about $waited s"
    sleep 10
    if ! running "$gui"; then
        wait "$gui" || status=$?
        cat "$log" >&2
        echo "the program ended within 10 s of showing its window (exit status $status)" >&2
        return 1
    fi
    echo "and was still running 10 s later"
    kill "$gui"
    if ! timeout 10 tail --pid="$gui" -f /dev/null; then
        echo "the program did not end within 10 s of being told to; killed" >&2
        kill -KILL "$gui" 2>/dev/null || true
    fi
    wait "$gui" 2>/dev/null || true
}
