#!/usr/bin/env bash
# What sixteen waiting stations of the Windows command-line tool cost under Wine: the CPU
# seconds a minute of the program and of the Wine server, while every station waits for a
# module. Two cases: stations named by slots (USB location paths; Wine's SetupAPI lists no
# port, so each look at SetupAPI finds the socket empty), and stations named by COM numbers
# whose modules stay silent (each probe opens the port, asks "AT" and waits a second for an
# answer). Needs ./test.sh --windows to have built build-windows/ and build/.
#
#   bench/windows/stations_idle.sh [P8R5262-CLI.exe] [SECONDS]     (build-windows's, 60 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
cli=$(realpath "${1:-build-windows/p8r5262-cli.exe}")
seconds=${2:-60}
source tools/setup/packages.sh
source tools/setup/windows.sh
p8_wine_prefix "$PWD/build-windows/wine-prefix" >/dev/null
simulator=$PWD/build/p8r5262-sim

work=$(mktemp -d /tmp/p8-wine-idle.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    for port in $(seq 60 75); do rm -f "$WINEPREFIX/dosdevices/com$port"; done
    rm -rf "$work"
}
trap cleanup EXIT

# CPU time (user and system) of a process in clock ticks, from /proc; 0 once it is gone.
cpu() {
    local fields
    read -r -a fields <<<"$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null)" || { echo 0; return; }
    echo $((${fields[11]:-0} + ${fields[12]:-0}))
}
# This prefix's Wine server and its other processes (services, device drivers), which answer
# the program's calls: the server's folder is named after the prefix's device and inode, the
# others carry the prefix in their environment.
helpers() {
    local dir
    dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for pid in $(pgrep -f "wine/wineserver"); do
        [[ "$(readlink "/proc/$pid/cwd")" == */"$dir" ]] && echo "$pid"
    done
    for pid in $(pgrep -f '\.exe'); do
        [ "$pid" = "$1" ] && continue
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
}
cpu_of() {
    local total=0
    for pid in "$@"; do total=$((total + $(cpu "$pid"))); done
    echo "$total"
}
# The running Windows program's Linux process.
program() { pgrep -n -f "$(basename "$cli")"; }

# Runs the program with these stations for `seconds` after a settling pause; prints the CPU
# seconds a minute of the program and of the server.
measure() {
    local name=$1
    shift
    wine "$cli" --repeat "$@" write-config --set delay_a=1 >"$work/$name.out" 2>&1 </dev/null &
    local wine_pid=$!
    sleep 10
    local pid others
    pid=$(program)
    mapfile -t others < <(helpers "$pid")
    local start_program start_others end_program end_others
    start_program=$(cpu "$pid")
    start_others=$(cpu_of "${others[@]}")
    sleep "$seconds"
    end_program=$(cpu "$pid")
    end_others=$(cpu_of "${others[@]}")
    kill "$pid" 2>/dev/null || true
    wait "$wine_pid" 2>/dev/null || true
    awk -v name="$name" -v program=$((end_program - start_program)) -v others=$((end_others - start_others)) \
        -v ticks="$(getconf CLK_TCK)" -v seconds="$seconds" \
        'BEGIN { printf "| %s | %.2f | %.2f |\n", name, program / ticks * 60 / seconds, others / ticks * 60 / seconds }' 
}

slots=()
ports=()
for port in $(seq 60 75); do
    slots+=(--port "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB($port)")
    "$simulator" --dir "$work/ports" --port "$port" --silent >"$work/simulator-$port.log" 2>&1 </dev/null &
    pids+=($!)
    ports+=(--port "COM$port")
done
for port in $(seq 60 75); do
    for _ in $(seq 100); do [ -e "$work/ports/COM$port" ] && break; sleep 0.05; done
    ln -sfn "$work/ports/COM$port" "$WINEPREFIX/dosdevices/com$port"
done

# A console program: no display needed. A server of this prefix left running is replaced.
p8_wine_server_stop || true
p8_wine_server_start
echo "$(basename "$cli"), 16 stations waiting, CPU seconds a minute:"
echo
echo "| stations | program | Wine's server and services |"
echo "|---|---|---|"
measure "16 slots, sockets empty" "${slots[@]}"
measure "16 COM ports, modules silent" "${ports[@]}"
p8_wine_server_stop || true
