#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb).
#   ./test.sh              normal build and all tests
#   ./test.sh --sanitize   the same suite built with ThreadSanitizer, then AddressSanitizer
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=tools/setup/packages.sh
source tools/setup/packages.sh

mode="normal"
for arg in "$@"; do
    case "$arg" in
        --sanitize) mode="sanitize" ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

p8_install_packages "${P8_PACKAGES[@]}"

jobs=$(nproc)

run_suite() { # build_dir [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    # One X server for the whole run; tests that drive the keyboard and mouse run alone.
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}

case "$mode" in
    normal) run_suite build ;;
    sanitize)
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_suite build-tsan -DP8_SANITIZE=thread
        ASAN_OPTIONS="detect_leaks=0" run_suite build-asan -DP8_SANITIZE=address
        ;;
esac
