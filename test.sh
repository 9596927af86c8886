#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests under Xvfb).
#   ./test.sh              normal build and all tests
#   ./test.sh --sanitize   the same suite built with ThreadSanitizer, then AddressSanitizer
#   ./test.sh --fuzz [S]   the libFuzzer targets (clang, ASan+UBSan), S seconds each (60)
#   ./test.sh --windows    the Windows build (mingw-w64, wxMSW, installer) and its tests under Wine
#   ./test.sh --ci         all tests, the threaded ones again under ThreadSanitizer, the Windows
#                          build and its tests under Wine (CI)
set -euo pipefail
cd "$(dirname "$0")"
# shellcheck source=tools/setup/packages.sh
source tools/setup/packages.sh

mode="normal"
fuzz_seconds=60
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) mode="sanitize" ;;
        --ci) mode="ci" ;;
        --windows) mode="windows" ;;
        --fuzz)
            mode="fuzz"
            if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then fuzz_seconds=$2; shift; fi
            ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

p8_install_packages "${P8_PACKAGES[@]}"

jobs=$(nproc)
# Most end-to-end tests wait for the module's time-outs (seconds at a time), not for a core:
# twice as many side by side as there are cores.
test_jobs=$((jobs * 2))

run_suite() { # build_dir [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    # One X server for the whole run; tests that drive the keyboard and mouse run alone.
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
        ctest --test-dir "$dir" --output-on-failure -j"$test_jobs" --timeout 300
}

run_fuzzers() {
    p8_install_packages clang-14 libclang-rt-14-dev
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DP8_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
    local targets=(fuzz_at_reply fuzz_frames fuzz_config_block fuzz_engine)
    cmake --build build-fuzz -j"$jobs" --target "${targets[@]}"
    local target failed=0
    for target in "${targets[@]}"; do
        mkdir -p "build-fuzz/corpus/$target" "build-fuzz/crashes/$target"
        echo "== $target, ${fuzz_seconds} s"
        if ! ASAN_OPTIONS="detect_leaks=1" \
            "build-fuzz/$target" -max_total_time="$fuzz_seconds" -max_len=2048 \
            -artifact_prefix="build-fuzz/crashes/$target/" "build-fuzz/corpus/$target" \
            2>"build-fuzz/$target.log"; then
            failed=1
            tail -n 30 "build-fuzz/$target.log"
        fi
        grep -E "^Done [0-9]+ runs" "build-fuzz/$target.log" || true
    done
    return $failed
}

# The code two threads share: the serial layer, the simulator, the operations end to end, and
# the stations' layer, the command-line tool (its stations, and its tests reading the output on a
# thread of their own), the production window (the stations' events queued to its thread, its
# operator's acts written among the stations' lines).
run_tsan_threaded() {
    local dir=build-tsan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DP8_SANITIZE=thread >/dev/null
    cmake --build "$dir" -j"$jobs" --target serial_unit_tests sim_unit_tests operations_e2e_tests \
        vanishing_module_e2e_tests message_box_e2e_tests stations_e2e_tests cli_e2e_tests p8r5262-cli \
        production_e2e_tests production_lock_e2e_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
        xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
        ctest --test-dir "$dir" --output-on-failure -j"$test_jobs" --timeout 300 \
        -R "Serial_Port_Test|Simulator_Test|Module_Test|Vanishing_Module|Message_Box|Stations_Layer_Test|Cli_Test|Stations_Test|Production_Test|Production_Lock_Test"
}

# The Windows program: cross-built against a static wxMSW (built once from Debian's source and
# cached outside the checkout), then its tests under Wine in Xvfb, in a private Wine prefix,
# against the Linux simulator of the normal build.
run_windows() {
    # shellcheck source=tools/setup/windows.sh
    source tools/setup/windows.sh
    p8_windows_packages
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$jobs" --target p8r5262-sim p8r5262-cli
    p8_build_wxmsw
    p8_build_gtest_windows
    cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$P8_WINDOWS_TOOLCHAIN" \
        -DwxWidgets_CONFIG_EXECUTABLE="$P8_WXMSW_CONFIG" \
        "-DCMAKE_FIND_ROOT_PATH=$P8_WXMSW_PREFIX;$P8_GTEST_WINDOWS_PREFIX" \
        -DP8_NATIVE_SIMULATOR="$PWD/build/p8r5262-sim" -DP8_NATIVE_CLI="$PWD/build/p8r5262-cli" >/dev/null
    cmake --build build-windows -j"$jobs"
    # The window at 150 %: a prefix of its own beside the shared one (p8_wine_prefix_dpi
    # exports WINEPREFIX too, hence the subshell).
    (p8_wine_prefix_dpi "$PWD/build-windows/wine-prefix-144" 144)
    p8_wine_prefix "$PWD/build-windows/wine-prefix"
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash -c '
        set -euo pipefail
        source tools/setup/packages.sh
        source tools/setup/windows.sh
        p8_wine_server_start
        status=0
        ctest --test-dir build-windows --output-on-failure -j"$1" --timeout 300 || status=$?
        p8_wine_server_stop
        exit $status' wine-tests "$jobs"
}

case "$mode" in
    normal) run_suite build ;;
    windows) run_windows ;;
    ci)
        run_suite build
        # The Debian package: lintian, installed with apt, checked, removed.
        tools/ci/deb_check.sh build
        run_tsan_threaded
        run_windows
        ;;
    fuzz) run_fuzzers ;;
    sanitize)
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
            run_suite build-tsan -DP8_SANITIZE=thread
        ASAN_OPTIONS="detect_leaks=0" run_suite build-asan -DP8_SANITIZE=address
        ;;
esac
