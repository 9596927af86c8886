#!/usr/bin/env bash
# The Windows installer as an administrator runs it without questions: setup.exe /S puts the
# program and the command-line tool into Program Files, stripped, and a folder into the Start
# menu; the uninstaller (/S) takes all of it away again. Under Wine, in WINEPREFIX.
#
#   tests/windows/run_installer_test.sh SETUP.exe
set -euo pipefail
setup=$(realpath "${1:?usage: $0 SETUP.exe}")
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all

folder="$WINEPREFIX/drive_c/Program Files/P8R5262 Utility"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/P8R5262 Utility"
expected_files=("$folder/p8r5262-utility.exe" "$folder/p8r5262-cli.exe" "$folder/LICENSE.txt"
    "$folder/uninstall.exe" "$menu/P8R5262 Utility.lnk" "$menu/Uninstall P8R5262 Utility.lnk")
failed=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
gone() { [ ! -e "$1" ]; }
all_gone() {
    local file
    for file in "${expected_files[@]}"; do [ -e "$file" ] && return 1; done
    [ ! -e "$folder" ] && [ ! -e "$menu" ]
}
# The uninstaller copies itself away and works on after its first process has ended.
wait_until() { # seconds, command...
    local seconds=$1 tick
    shift
    for ((tick = 0; tick < seconds * 10; ++tick)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$setup" /S >"$log" 2>&1 </dev/null || { cat "$log"; echo "FAILED: the installer ended with an error"; exit 1; }
for file in "${expected_files[@]}"; do
    check "installed: ${file#"$WINEPREFIX/"}" test -f "$file"
done
check "the installed command-line tool runs" bash -c \
    'wine "$1/p8r5262-cli.exe" modes >"$2" 2>&1 </dev/null && [ "$(grep -c "^[0-9][0-9][0-9][0-9]" "$2")" -eq 105 ]' \
    _ "$folder" "$log"
for program in p8r5262-utility p8r5262-cli; do
    check "$program.exe is installed stripped, its symbols beside the build" bash -c \
        '! x86_64-w64-mingw32-objdump -h "$1/$2.exe" | grep -q "\.debug_info" &&
         x86_64-w64-mingw32-objdump -h "$3/$2.exe.debug" | grep -q "\.debug_info"' _ "$folder" "$program" "$(dirname "$setup")"
done
check "the installed program answers --version without a window" bash -c \
    'wine "$1/p8r5262-utility.exe" --version >"$2" 2>&1 </dev/null && grep -q "^p8r5262-utility [0-9]" "$2"' \
    _ "$folder" "$log"
check "registered with Windows" bash -c \
    'wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\P8R5262 Utility" \
        /v DisplayVersion /reg:64 >"$1" 2>&1 </dev/null && grep -q "1\." "$1"' _ "$log"

wine "$folder/uninstall.exe" /S >"$log" 2>&1 </dev/null || true
check "uninstalled: nothing of it is left" wait_until 30 all_gone
check "unregistered" bash -c \
    '! wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\P8R5262 Utility" /reg:64 \
        >/dev/null 2>&1 </dev/null'
exit $failed
