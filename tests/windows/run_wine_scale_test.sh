#!/usr/bin/env bash
# Runs the window's layout tests under Wine at a screen DPI, in English and in Chinese.
#
#   tests/windows/run_wine_scale_test.sh TEST.exe DPI [gtest options...]
#
# 96: in the shared prefix (WINEPREFIX), on the display the run has. Another DPI: in the prefix
# WINEPREFIX-DPI that test.sh --windows makes (p8_wine_prefix_dpi), on an X server of its own
# large enough for the window at that scale; that prefix's Wine server ends with the run.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 TEST.exe DPI [gtest options...]" >&2
    exit 2
fi
test_exe=$(realpath "$1")
dpi=$2
shift 2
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
        xvfb-run -a -s "-screen 0 2000x1600x24 -nolisten tcp" "$0" "$test_exe" "$dpi" "$@" || status=$?
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    exit $status
fi

work=$(mktemp -d /tmp/p8-wine-scale.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
for locale in en_US.UTF-8 zh_CN.UTF-8; do
    echo "== $locale, $dpi DPI"
    # Never a pipe from wine: a service it starts inherits the pipe and the reader never ends.
    P8_TEST_DPI=$dpi LANG=$locale LC_ALL=$locale timeout 240 wine "$test_exe" "$@" >"$work/output.txt" 2>&1 </dev/null ||
        status=$?
    cat "$work/output.txt"
done
exit $status
