#!/usr/bin/env bash
# The File menu's case under Wine, against the Linux command-line tool's own file: the Linux
# tool writes a configuration to a Linux simulator and saves what it reads back (--out); the
# Windows window then opens that file and must save the same bytes.
#
#   tests/windows/run_wine_profile_test.sh TEST.exe P8R5262-SIM P8R5262-CLI PORT [gtest options...]
#
# The Windows program learns the file from P8_TEST_PROFILE (a Windows path); the rest is
# run_wine_test.sh, with a simulator of its own on the same port.
set -euo pipefail

if [ $# -lt 4 ]; then
    echo "usage: $0 TEST.exe P8R5262-SIM P8R5262-CLI PORT [gtest options...]" >&2
    exit 2
fi
test_exe=$1
simulator=$(realpath "$2")
cli=$(realpath "$3")
port=$4
shift 4

work=$(mktemp -d /tmp/p8-wine-profile.XXXXXX)
simulator_pid=""
stop_simulator() {
    if [ -n "$simulator_pid" ]; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=""
    fi
}
trap 'stop_simulator; rm -rf "$work"' EXIT

"$simulator" --dir "$work/ports" --port "$port" >"$work/simulator.log" 2>&1 </dev/null &
simulator_pid=$!
for _ in $(seq 100); do
    [ -e "$work/ports/COM$port" ] && break
    sleep 0.05
done
mkdir "$work/files"
P8R5262_PORT_DIR="$work/ports" LC_ALL=C "$cli" --port "COM$port" write-config --set input_polarity=1 \
    --set output_polarity=2 --set mode=0001 --set time_base_a=3 --set delay_a=5 --set time_base_c=0 \
    --set delay_c=999 --set loop_l=10 --set clock_calibration=50
P8R5262_PORT_DIR="$work/ports" LC_ALL=C "$cli" --port "COM$port" read-config --out "$work/files/profile.json"
stop_simulator

P8_TEST_PROFILE="Z:${work//\//\\}\\files\\profile.json" \
    "$(dirname "$0")/run_wine_test.sh" "$test_exe" "$simulator" "$port" "" "$@"
