#!/usr/bin/env bash
# A production setup run by the command-line tool for Windows against a Linux simulator: one
# slot, W1 on COM43, a configuration inline, its record beside the setup (a Windows path). The
# module is written, and its record line names the slot and the setup and carries the digest of
# what was written, the same as the Linux build gives for that configuration. Then the setup's
# record is reported. A setup with an unknown key is refused, nothing sent.
#
#   tests/windows/run_wine_setup_test.sh P8R5262-CLI.exe P8R5262-SIM
set -euo pipefail
cli=$(realpath "$1")
simulator=$(realpath "$2")
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all

work=$(mktemp -d /tmp/p8-wine-setup.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -f "$WINEPREFIX/dosdevices/com43"
    rm -rf "$work"
}
trap cleanup EXIT

"$simulator" --dir "$work/ports" --port 43 --record "$work/requests.txt" >"$work/simulator.log" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/ports/COM43" ] && break; sleep 0.05; done
[ -e "$work/ports/COM43" ] || { cat "$work/simulator.log" >&2; exit 1; }
ln -sfn "$work/ports/COM43" "$WINEPREFIX/dosdevices/com43"

config='{"input_polarity": 0, "output_polarity": 0, "mode": "1000", "time_base_a": 2, "delay_a": 42,
         "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50}'
cat >"$work/line.json" <<SETUP
{"name": "Wine line", "job": {"command": "write-config", "config": $config},
 "slots": [{"name": "W1", "port": "COM43"}], "record": "records\\\\w.jsonl"}
SETUP
mkdir "$work/records"
setup="Z:${work//\//\\}\\line.json"
failed=0
check() { if grep -qF "$2" "$3"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

# Module after module: the run is ended once the first module's line is in the record (synced
# before the module is told), as an operator would close the window. The run's start comes first.
timeout 120 wine "$cli" run "$setup" >"$work/output.txt" 2>&1 </dev/null &
run=$!
for _ in $(seq 1200); do grep -qF '"module": 1' "$work/records/w.jsonl" 2>/dev/null && break; sleep 0.1; done
kill "$run" 2>/dev/null || true
wait "$run" 2>/dev/null || true
cat "$work/output.txt"
echo "record:"
cat "$work/records/w.jsonl" || true
check "the module written" '"port": "COM43", "module": 1, "command": "write-config"' "$work/records/w.jsonl"
check "ok" '"message": "Write Configs successful", "exit_status": 0' "$work/records/w.jsonl"
# SHA-256 of the ten bytes the write sets (96 00 03 E8 07 FA 07 D5 00 00), as on Linux.
check "slot, setup and digest" '"slot": "W1", "setup": "Wine line", "sha256": "d52a78ee83adddefe8961c0f03936362f08dbe97491309dacd4a091725859fef"}' "$work/records/w.jsonl"

# The record as report reads it.
timeout 60 wine "$cli" report --json "Z:${work//\//\\}\\records\\w.jsonl" >"$work/report.json" 2>&1 </dev/null || true
cat "$work/report.json"
check "report" '"slots": [{"slot": "W1", "modules": 1, "ok": 1, "failed": 0' "$work/report.json"

# Refused before a byte: an unknown key.
printf '{"name": "x", "speed": 1}\n' >"$work/bad.json"
sleep 0.5
requests_before=$(grep -c . "$work/requests.txt" || true)
status=0
timeout 60 wine "$cli" run "Z:${work//\//\\}\\bad.json" >"$work/bad.txt" 2>&1 </dev/null || status=$?
cat "$work/bad.txt"
[ "$status" -eq 2 ] && echo "ok: refused with status 2" || { echo "FAILED: status $status, not 2"; failed=1; }
check "names the key" 'speed' "$work/bad.txt"
sleep 0.5
[ "$(grep -c . "$work/requests.txt" || true)" = "$requests_before" ] && echo "ok: nothing sent" ||
    { echo "FAILED: something was sent"; failed=1; }
exit $failed
