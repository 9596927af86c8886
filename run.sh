#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on your display against the bundled
# module simulator (linked as COM1 in a temporary folder).
#   ./run.sh            with the simulator
#   ./run.sh --no-sim   with real ports (a module on /dev/ttyACM*, an adapter on /dev/ttyUSB*)
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=tools/setup/packages.sh
source tools/setup/packages.sh

use_sim=1
for arg in "$@"; do
    case "$arg" in
        --no-sim) use_sim=0 ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
There is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run ./run.sh from a terminal inside your desktop session, or over SSH with X forwarding
(ssh -X). To look at the window without a desktop, run tools/screenshot.sh: it starts the
tool under Xvfb and saves pictures to build/screenshots/.
MSG
    exit 1
fi

p8_install_packages "${P8_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target p8r5262-utility p8r5262-sim

if [ "$use_sim" -eq 0 ]; then
    exec ./build/p8r5262-utility
fi

port_dir=$(mktemp -d /tmp/p8r5262-ports.XXXXXX)
./build/p8r5262-sim --dir "$port_dir" --port 1 &
sim_pid=$!
cleanup() {
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    rm -rf "$port_dir"
}
trap cleanup EXIT INT TERM
for _ in $(seq 50); do [ -e "$port_dir/COM1" ] && break; sleep 0.1; done
echo "Module simulator on COM1 ($port_dir/COM1). Pick COM1 in the port list."
P8R5262_PORT_DIR="$port_dir" ./build/p8r5262-utility
