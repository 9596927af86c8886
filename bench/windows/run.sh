#!/usr/bin/env bash
# The operations benchmark of the Windows program under Wine in Xvfb, against the Linux module
# simulator (as COM30). Needs ./test.sh --windows to have built build-windows/ and build/.
#   bench/windows/run.sh [runs] [slow runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/setup/packages.sh
source tools/setup/windows.sh
p8_wine_prefix "$PWD/build-windows/wine-prefix" >/dev/null
cmake --build build-windows --target operations_win_bench >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash -c '
    source tools/setup/packages.sh
    source tools/setup/windows.sh
    p8_wine_server_start
    status=0
    tests/windows/run_wine_test.sh build-windows/operations_win_bench.exe build/p8r5262-sim 30 "" "$@" || status=$?
    p8_wine_server_stop
    exit $status' bench "$@"
