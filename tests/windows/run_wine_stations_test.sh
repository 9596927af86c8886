#!/usr/bin/env bash
# Two stations of the command-line tool for Windows at once, against two Linux simulators: one
# module answers, one is silent. COM40 is written, COM41 ends with the resend limit, each with
# its JSON line and its record line, and the exit status is the higher of the two (4). The
# record's last line was cut off before (a full disk): the new lines begin on lines of their own.
# Then `report` on that record: the cut line named by file and line, the two modules counted.
#
#   tests/windows/run_wine_stations_test.sh P8R5262-CLI.exe P8R5262-SIM
set -euo pipefail
cli=$(realpath "$1")
simulator=$(realpath "$2")
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all

work=$(mktemp -d /tmp/p8-wine-stations.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -f "$WINEPREFIX/dosdevices/com40" "$WINEPREFIX/dosdevices/com41"
    rm -rf "$work"
}
trap cleanup EXIT

for station in "40" "41 --silent"; do
    read -r port options <<<"$station"
    # shellcheck disable=SC2086
    "$simulator" --dir "$work/ports" --port "$port" $options >"$work/simulator-$port.log" 2>&1 </dev/null &
    pids+=($!)
done
for port in 40 41; do
    for _ in $(seq 100); do [ -e "$work/ports/COM$port" ] && break; sleep 0.05; done
    [ -e "$work/ports/COM$port" ] || { cat "$work/simulator-$port.log" >&2; exit 1; }
    ln -sfn "$work/ports/COM$port" "$WINEPREFIX/dosdevices/com$port"
done

printf '{"time": "2026-12-13T08:4' >"$work/record.jsonl"
status=0
timeout 200 wine "$cli" --json --record "Z:${work//\//\\}\\record.jsonl" --port COM40 --port COM41 \
    write-config --set delay_a=42 >"$work/output.txt" 2>&1 </dev/null || status=$?
cat "$work/output.txt"
echo "record:"
cat "$work/record.jsonl"
failed=0
check() { if grep -qF "$2" "$3"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }
[ "$status" -eq 4 ] && echo "ok: exit status 4" || { echo "FAILED: exit status $status, not 4"; failed=1; }
check "COM40 written" '"port": "COM40", "module": 1, "result": 5, "message": "Write Configs successful", "exit_status": 0' "$work/output.txt"
check "COM41 silent" '"port": "COM41", "module": 1, "result": -204' "$work/output.txt"
check "COM40 summary" '"port": "COM40", "modules": 1, "failed": 0, "exit_status": 0' "$work/output.txt"
check "COM41 summary" '"port": "COM41", "modules": 1, "failed": 1, "exit_status": 4' "$work/output.txt"
check "COM40 recorded" '"port": "COM40", "module": 1, "command": "write-config"' "$work/record.jsonl"
check "COM41 recorded" '"port": "COM41", "module": 1, "command": "write-config"' "$work/record.jsonl"
[ "$(wc -l <"$work/record.jsonl")" -eq 3 ] && [ "$(head -n 1 "$work/record.jsonl")" = '{"time": "2026-12-13T08:4' ] &&
    [ "$(grep -c '^{"time": .*"exit_status": [04], "seconds": [0-9.]*}$' "$work/record.jsonl")" -eq 2 ] &&
    echo "ok: the cut line, then two whole record lines" || { echo "FAILED: record lines"; failed=1; }

# The record as report reads it: its Windows name, its cut first line, a module per port.
record="Z:${work//\//\\}\\record.jsonl"
status=0
timeout 60 wine "$cli" report "$record" >"$work/report.txt" 2>"$work/report-errors.txt" </dev/null || status=$?
timeout 60 wine "$cli" report --json "$record" >"$work/report.json" 2>/dev/null </dev/null || true
echo "report:"
cat "$work/report.txt" "$work/report-errors.txt" "$work/report.json"
# Standard output is in text mode on Windows: its lines end in CR LF.
tr -d '\r' <"$work/report.txt" >"$work/report-lines.txt"
[ "$status" -eq 0 ] && echo "ok: report exit status 0" || { echo "FAILED: report exit status $status, not 0"; failed=1; }
check "report names the cut line" "$record:1: not JSON (a line cut off?)" "$work/report-errors.txt"
report_line() {
    if grep -qE "$2" "$work/report-lines.txt"; then echo "ok: report $1"; else echo "FAILED: report $1"; failed=1; fi
}
report_line "COM40 line" '^COM40 +1 +1 +0 +0 +100\.0 '
report_line "COM41 line" '^COM41 +1 +0 +1 +0 +0\.0 '
report_line "total line" '^total +2 +1 +1 +0 +50\.0 '
report_line "COM41's failure" '^  1  The number of resent data exceeds the limit$'
check "report --json" '"total": {"modules": 2, "ok": 1, "failed": 1, "stopped": 0, "yield": 0.5,' "$work/report.json"
exit $failed
