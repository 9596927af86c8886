#!/usr/bin/env bash
# The command-line tool for Windows takes a Chinese file name intact: it reads its arguments
# from the UTF-16 command line, not through the ANSI code page. The file holds no JSON object,
# so the tool opens it and names it in its (JSON) error.
#
#   tests/windows/run_cli_file_name_test.sh P8R5262-CLI.exe
set -euo pipefail
cli=$(realpath "$1")
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
export WINEDEBUG=-all
work=$(mktemp -d /tmp/p8-wine-name.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
name="配置-模块.json"
printf '{"delay_a": 5' >"$name"
# Wine hands non-ASCII arguments on only under a UTF-8 locale.
status=0
LC_ALL=en_US.UTF-8 timeout 120 wine "$cli" --json --port COM1 write-config --in "$name" \
    >output.txt 2>&1 </dev/null || status=$?
cat output.txt
[ "$status" -eq 2 ] || { echo "exit status $status, not 2" >&2; exit 1; }
grep -qF "\"message\": \"$name: not a JSON object" output.txt ||
    { echo "the file name did not arrive intact" >&2; exit 1; }
