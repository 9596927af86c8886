#!/usr/bin/env bash
# The production window's benchmark: builds build/production_window_bench and runs it on an X
# server of its own. Takes some minutes (three modules a slot of about 20 s each, with one slot
# and with sixteen, and the slots waiting). Not a test.
#
#   bench/production_window_bench.sh [MODULES_PER_SLOT] [WAIT_SECONDS]   (3, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target production_window_bench >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" build/production_window_bench "${1:-3}" "${2:-20}"
