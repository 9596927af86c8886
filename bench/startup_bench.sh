#!/usr/bin/env bash
# Start-up time of the built program to its window being shown, and the resident memory of
# the running tool (idle, and after a Connect against the simulator is not needed: idle is
# what stays). Needs a display: run under xvfb-run. Prints a small table.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/p8r5262-utility
runs=${1:-5}
ports=$(mktemp -d)
trap 'rm -rf "$ports"' EXIT

times=()
rss=""
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    P8R5262_PORT_DIR="$ports" LANG=en_US.UTF-8 "$program" &
    pid=$!
    until xdotool search --onlyvisible --name "P8R5262 Debugging" >/dev/null 2>&1; do sleep 0.01; done
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
    sleep 2
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
printf '%-40s %s\n' "start-up to window shown, median of $runs" "${median} ms (min $(echo "$sorted" | head -1), max $(echo "$sorted" | tail -1); includes the 500 ms pause of the constructor)"
printf '%-40s %s\n' "resident memory, idle window" "$(( rss / 1024 )) MiB (${rss} kB)"
