#!/usr/bin/env bash
# The Windows production window under Wine at a screen DPI: two Linux simulators linked as COM
# ports of the prefix, a setup of two slots writing a configuration, its record beside it.
#
#   tests/windows/run_wine_production_test.sh TEST.exe P8R5262-SIM DPI LANGUAGE (en or zh) FIRST_PORT
#
# 96: in the shared prefix (WINEPREFIX), on the display the run has. Another DPI: in the prefix
# WINEPREFIX-DPI that test.sh --windows makes (p8_wine_prefix_dpi), on an X server of its own;
# that prefix's Wine server ends with the run. FIRST_PORT and the one after it are the slots'
# COM numbers (each entry its own, so that entries may run side by side).
set -euo pipefail

if [ $# -lt 5 ]; then
    echo "usage: $0 TEST.exe P8R5262-SIM DPI LANGUAGE FIRST_PORT" >&2
    exit 2
fi
test_exe=$(realpath "$1")
simulator=$(realpath "$2")
dpi=$3
language=$4
first=$5
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all

if [ "$dpi" != 96 ] && [ -z "${P8_SCALE_DISPLAY:-}" ]; then
    prefix=$WINEPREFIX-$dpi
    if [ "$(cat "$prefix/.p8-dpi" 2>/dev/null)" != "$dpi" ]; then
        echo "$prefix is not a prepared $dpi-DPI prefix: ./test.sh --windows makes it" >&2
        exit 1
    fi
    status=0
    WINEPREFIX=$prefix P8_SCALE_DISPLAY=1 \
        xvfb-run -a -s "-screen 0 2000x1600x24 -nolisten tcp" "$0" "$@" || status=$?
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    exit $status
fi

# A prefix of its own gets its server here, its output going nowhere: started by the test's wine
# instead, it would print its whole object table into the test's output when a simulator's
# pseudo-terminal hangs up.
if [ -n "${P8_SCALE_DISPLAY:-}" ]; then
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
fi

ports=("$first" "$((first + 1))")
work=$(mktemp -d /tmp/p8-wine-production.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    for port in "${ports[@]}"; do rm -f "$WINEPREFIX/dosdevices/com$port"; done
    rm -rf "$work"
}
trap cleanup EXIT

for port in "${ports[@]}"; do
    "$simulator" --dir "$work/ports" --port "$port" >"$work/simulator$port.log" 2>&1 </dev/null &
    pids+=($!)
done
for port in "${ports[@]}"; do
    for _ in $(seq 100); do [ -e "$work/ports/COM$port" ] && break; sleep 0.05; done
    [ -e "$work/ports/COM$port" ] || { cat "$work/simulator$port.log" >&2; echo "no simulator on COM$port" >&2; exit 1; }
    # Through the simulator's own link, which a module restart brings back on a new pty.
    ln -sfn "$work/ports/COM$port" "$WINEPREFIX/dosdevices/com$port"
done

cat >"$work/line.json" <<SETUP
{"name": "Wine line", "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0,
 "mode": "1000", "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0,
 "clock_calibration": 50}},
 "slots": [{"name": "W1", "port": "COM${ports[0]}"}, {"name": "W2", "port": "COM${ports[1]}"}],
 "record": "line.jsonl", "socket_alarm": 3}
SETUP

locale=en_US.UTF-8
[ "$language" = zh ] && locale=zh_CN.UTF-8
echo "== $locale, $dpi DPI, COM${ports[0]} and COM${ports[1]}"
# Never a pipe from wine: a service it starts inherits the pipe and the reader never ends.
status=0
P8_TEST_DPI=$dpi P8_TEST_LANGUAGE=$language P8_TEST_SETUP="Z:${work//\//\\}\\line.json" LANG=$locale LC_ALL=$locale \
    timeout 240 wine "$test_exe" >"$work/output.txt" 2>&1 </dev/null || status=$?
cat "$work/output.txt"
echo "record:"
cat "$work/line.jsonl" 2>/dev/null || true
exit $status
