#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test program under Wine, as ctest's emulator (CMAKE_CROSSCOMPILING_EMULATOR):
#     tests/wine_run.sh <program.exe> [arguments]
# Qt Test's standard output does not come through Wine: it goes to a file, printed once the
# program ends. Qt's variables (QT_*) do not reach the program as they are: Wine hands it WINEQT_*
# as QT_*. Wine itself is quiet and makes no menu entries on this machine.
set -u
out="$(mktemp)"
for variable in $(env | sed -n 's/^\(QT_[A-Z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$variable=\"\$$variable\""
done
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d}"
status=0
wine "$@" -o "$out,txt" || status=$?
cat "$out"
rm -f "$out"
exit "$status"
