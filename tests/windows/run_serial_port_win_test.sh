#!/usr/bin/env bash
# Runs the Windows serial port test under Wine against the Linux module simulator.
#
#   tests/windows/run_serial_port_win_test.sh TEST.exe P8R5262-SIM [gtest options...]
#
# TEST.exe is serial_port_win_test.exe built for Windows, P8R5262-SIM the native simulator.
# Wine runs in its own 64-bit prefix, WINEPREFIX or /tmp/p8-wine-serial, made when missing.
# The simulator's pseudo-terminal becomes COM5 through the prefix's dosdevices (Wine looks
# names up there in lower case), /dev/null becomes COM48, a name that opens but is no serial
# port. Three runs of the test program, each with the peer its cases need:
#   1. an answering module, English system locale: every case but the Split ones;
#   2. a module that splits each reply in two bursts 150 ms apart, as COM15 (reached through
#      the "\\.\" device prefix): the Split cases;
#   3. no module, Chinese (zh-CN) system locale: the platform case.
# Exits non-zero when any run fails.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 TEST.exe P8R5262-SIM [gtest options...]" >&2
    exit 2
fi
test_exe=$(realpath "$1")
simulator=$(realpath "$2")
shift 2

export WINEPREFIX=${WINEPREFIX:-/tmp/p8-wine-serial}
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko prompt, no menu entries written to the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
for tool in wine wineboot wineserver; do
    command -v $tool >/dev/null || { echo "$tool is missing (Debian packages wine and wine64)" >&2; exit 1; }
done

port=5
two_digit_port=15
not_serial=48
work=$(mktemp -d /tmp/p8-serial-win.XXXXXX)
simulator_pid=""

stop_simulator() {
    if [ -n "$simulator_pid" ]; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=""
    fi
}

cleanup() {
    stop_simulator
    rm -f "$WINEPREFIX/dosdevices/com$port" "$WINEPREFIX/dosdevices/com$two_digit_port" \
        "$WINEPREFIX/dosdevices/com$not_serial"
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
seconds_since() { local ms=$(($(now_ms) - $1)); printf '%d.%03d' $((ms / 1000)) $((ms % 1000)); }
start=$(now_ms)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    echo "Creating the Wine prefix $WINEPREFIX"
    # No display: a console program needs none, and wineboot must open no window.
    DISPLAY= wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
    wineserver -w
fi
# One server for all runs (test.sh --windows may have one running already: then that one),
# ending a few seconds after the last program. Its output goes to a log: it takes the first
# terminal it opens (the module's) as its controlling terminal, and when the module restarts,
# the hang-up makes it dump its object table on standard error.
wineserver -p5 >"$work/wineserver.log" 2>&1 </dev/null || true
# The prefix's services start with the first program and keep its standard output; start
# them here, away from this script's.
DISPLAY= wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
echo "Wine ready after $(seconds_since "$start") s"

ln -sfn /dev/null "$WINEPREFIX/dosdevices/com$not_serial"

start_simulator() { # Windows port number, simulator options...
    local windows_port=$1
    shift
    rm -rf "$work/ports"
    "$simulator" --dir "$work/ports" --port $port "$@" >"$work/simulator.log" 2>&1 </dev/null &
    simulator_pid=$!
    local tries
    for tries in $(seq 100); do
        [ -e "$work/ports/COM$port" ] && break
        sleep 0.05
    done
    if [ ! -e "$work/ports/COM$port" ]; then
        cat "$work/simulator.log" >&2
        echo "the simulator did not come up" >&2
        exit 1
    fi
    # Through the link, not to the pseudo-terminal itself: the module comes back under the
    # same link after a restart, on a new pseudo-terminal.
    ln -sfn "$work/ports/COM$port" "$WINEPREFIX/dosdevices/com$windows_port"
}

failed=0
run_test() { # label, then environment assignments, then -- and gtest options
    local label=$1 begin
    shift
    local environment=()
    while [ "$1" != "--" ]; do
        environment+=("$1")
        shift
    done
    shift
    echo "=== $label"
    begin=$(now_ms)
    if ! env "${environment[@]}" timeout 300 wine "$test_exe" "$@" "${extra_options[@]}" </dev/null; then
        failed=1
        echo "=== $label: FAILED" >&2
    fi
    echo "=== $label: $(seconds_since "$begin") s"
}
extra_options=("$@")
# Wine takes the system locale (GetSystemDefaultLCID) from the name in LC_ALL, else LC_CTYPE,
# else LANG, for each program it starts; the locale need not be generated.
english=(LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 P8_TEST_LOCALE=en-US)
# Wine runs every program as an administrator.
common=(P8_TEST_ADMIN=1)

start_simulator $port
run_test "answering module" "${common[@]}" "${english[@]}" P8_TEST_PORT=COM$port \
    P8_TEST_NOT_SERIAL=COM$not_serial -- --gtest_filter=-Serial_Port_Split.*
stop_simulator

start_simulator $two_digit_port --split-ms 150
run_test "module replying in two bursts" "${common[@]}" "${english[@]}" P8_TEST_PORT=COM$two_digit_port \
    P8_TEST_PEER=split -- --gtest_filter=Serial_Port_Split.*
stop_simulator

run_test "Chinese system locale" "${common[@]}" LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 \
    P8_TEST_LOCALE=zh-CN -- --gtest_filter=Platform_Win.*

echo "Whole run: $(seconds_since "$start") s"
exit $failed
