#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest (CMAKE_CROSSCOMPILING_EMULATOR) with its output
# going through a file, never a pipe: a process Wine starts on the program's behalf (the
# console host of AllocConsole, the desktop process that the first window starts) inherits the
# program's standard handles and outlives it, and ctest would wait on the pipe until its
# time-out although the program had ended.
#
#   cmake/wine-emulator.sh WINE PROGRAM.exe [arguments...]
set -uo pipefail
wine=${1:?cmake/wine-emulator.sh WINE PROGRAM.exe [arguments...]}
shift
output=$(mktemp /tmp/p8-wine-output.XXXXXX) || exit 1
program=""
# Stopped at a time-out: what the program printed so far still shows.
stop() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    cat "$output"
    rm -f "$output"
    exit 143
}
trap stop TERM INT
"$wine" "$@" >"$output" 2>&1 </dev/null &
program=$!
wait "$program"
status=$?
cat "$output"
rm -f "$output"
exit $status
