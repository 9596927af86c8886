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

# CPU seconds (user and system) of a process, from /proc.
cpu() {
    local fields
    read -r -a fields <<<"$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null)" || { echo 0; return; }
    echo "scale=2; (${fields[11]} + ${fields[12]}) / $(getconf CLK_TCK)" | bc
}
# This prefix's Wine server: its folder is named after the prefix's device and inode.
server() {
    local dir
    dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for pid in $(pgrep -x wineserver); do
        [[ "$(readlink "/proc/$pid/cwd")" == */"$dir" ]] && echo "$pid" && return
    done
}
# The running Windows program's Linux process.
program() { pgrep -n -f "$(basename "$cli")" | head -n 1; }

# Runs the program with these stations for `seconds` after a settling pause; prints the CPU
# seconds a minute of the program and of the server.
measure() {
    local name=$1
    shift
    wine "$cli" --repeat "$@" write-config --set delay_a=1 >"$work/$name.out" 2>&1 </dev/null &
    local wine_pid=$!
    sleep 10
    local pid server_pid
    pid=$(program)
    server_pid=$(server)
    local start_program start_server
    start_program=$(cpu "$pid")
    start_server=$(cpu "$server_pid")
    sleep "$seconds"
    local end_program end_server
    end_program=$(cpu "$pid")
    end_server=$(cpu "$server_pid")
    kill "$pid" 2>/dev/null || true
    wait "$wine_pid" 2>/dev/null || true
    printf '| %s | %.2f | %.2f |\n' "$name" "$(echo "($end_program - $start_program) * 60 / $seconds" | bc -l)" \
        "$(echo "($end_server - $start_server) * 60 / $seconds" | bc -l)"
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

# A console program: no display needed.
p8_wine_server_start
echo "$(basename "$cli"), 16 stations waiting, CPU seconds a minute:"
echo
echo "| stations | program | Wine server |"
echo "|---|---|---|"
measure "16 slots, sockets empty" "${slots[@]}"
measure "16 COM ports, modules silent" "${ports[@]}"
wineserver -k 2>/dev/null || true
