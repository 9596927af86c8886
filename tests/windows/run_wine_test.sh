#!/usr/bin/env bash
# Runs one case of a Windows test program under Wine against the Linux module simulator.
#
#   tests/windows/run_wine_test.sh TEST.exe P8R5262-SIM PORT "SIMULATOR OPTIONS" [gtest options...]
#
# The simulator's pseudo-terminal becomes COM<PORT> through the prefix's dosdevices (Wine looks
# names up there in lower case; the link goes through the simulator's own link, which a module
# restart brings back on a new pseudo-terminal). The program learns the port from P8_TEST_PORT
# and where the simulator records the requests it received from P8_TEST_RECORD (a Windows
# path). WINEPREFIX must be a prepared prefix (test.sh --windows makes it); the Wine server is
# left running for the next case. Cases may run side by side with different ports.
set -euo pipefail

if [ $# -lt 4 ]; then
    echo "usage: $0 TEST.exe P8R5262-SIM PORT \"SIMULATOR OPTIONS\" [gtest options...]" >&2
    exit 2
fi
test_exe=$(realpath "$1")
simulator=$(realpath "$2")
port=$3
read -r -a simulator_options <<<"$4"
shift 4
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all

work=$(mktemp -d /tmp/p8-wine-case.XXXXXX)
simulator_pid=""
cleanup() {
    if [ -n "$simulator_pid" ]; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
    fi
    rm -f "$WINEPREFIX/dosdevices/com$port"
    rm -rf "$work"
}
trap cleanup EXIT

"$simulator" --dir "$work/ports" --port "$port" --record "$work/record.txt" "${simulator_options[@]}" \
    >"$work/simulator.log" 2>&1 </dev/null &
simulator_pid=$!
for _ in $(seq 100); do
    [ -e "$work/ports/COM$port" ] && break
    sleep 0.05
done
if [ ! -e "$work/ports/COM$port" ]; then
    cat "$work/simulator.log" >&2
    echo "the simulator did not come up" >&2
    exit 1
fi
ln -sfn "$work/ports/COM$port" "$WINEPREFIX/dosdevices/com$port"
: >"$work/record.txt"

# Never a pipe from wine: a service it starts inherits the pipe and the reader never ends.
status=0
P8_TEST_PORT=COM$port P8_TEST_RECORD="Z:${work//\//\\}\\record.txt" \
    timeout 300 wine "$test_exe" "$@" >"$work/output.txt" 2>&1 </dev/null || status=$?
cat "$work/output.txt"
exit $status
