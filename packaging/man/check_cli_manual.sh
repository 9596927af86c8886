#!/usr/bin/env bash
# Keeps p8r5262-cli's manual page and its usage text in step: every option, command and
# configuration key that `BINARY --help` and `BINARY COMMAND --help` name must have its entry
# in the page, and every entry in the page must be named by them. Any difference fails, and
# is named.
#   packaging/man/check_cli_manual.sh BINARY MANPAGE      (MANPAGE plain or gzip-compressed)
#
# The page's entries are the tags of its .TP paragraphs: the first word of each tag under
# COMMANDS and under CONFIGURATION KEYS, and every option in each tag under OPTIONS.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BINARY MANPAGE" >&2
    exit 2
fi
binary=$1
page=$2
[ -x "$binary" ] || { echo "$0: $binary is not an executable" >&2; exit 2; }
[ -r "$page" ] || { echo "$0: cannot read $page" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# English whatever the caller's locale: the names are the same, the prose around them is not.
run() { env LC_ALL=C LC_MESSAGES=C LANG=C "$binary" "$@"; }

if ! run --help >"$work/help"; then
    echo "$0: $binary --help failed" >&2
    exit 1
fi

# --- the usage text ---------------------------------------------------------------------
# Commands: the names listed under "Commands:".
awk '/^Commands:/ { on = 1; next } on && /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }' "$work/help" |
    sort -u >"$work/help.commands"
# Every command's own --help, for the options that only it takes.
while read -r command; do
    run "$command" --help >>"$work/help.all" || { echo "$0: $binary $command --help failed" >&2; exit 1; }
done <"$work/help.commands"
cat "$work/help" >>"$work/help.all"
# Options: every option named anywhere in those texts.
{
    { grep -oE '(^|[^[:alnum:]-])--?[a-z][a-z-]*' "$work/help.all" || true; } | sed 's/^[^-]*//'
} | sort -u >"$work/help.options"
# Keys: the words after the colon of the "keys ...:" line and on its indented continuation.
awk '/^keys[^:]*:/ { sub(/^[^:]*:/, ""); on = 1; print; next }
     on && /^[ \t]/ { print; next }
     { on = 0 }' "$work/help" | tr -s ' \t' '\n' | { grep -E '^[a-z][a-z0-9_]*$' || true; } |
    sort -u >"$work/help.keys"

# --- the manual page --------------------------------------------------------------------
# Plain text of each .TP tag, with its section, as "SECTION<TAB>TAG".
zcat -f "$page" | awk '
    function plain(s) {
        gsub(/\\f(\[[^]]*\]|\([A-Za-z][A-Za-z]|[A-Za-z])/, "", s)   # font changes
        gsub(/\\-/, "-", s); gsub(/\\\(en/, "-", s); gsub(/\\~/, " ", s)
        gsub(/\\[&%]/, "", s); gsub(/\\e/, "\\", s)
        return s
    }
    /^\.SH/ { section = plain($0); sub(/^\.SH[ \t]*/, "", section); gsub(/"/, "", section); next }
    /^\.TP/ { tag = 1; next }
    tag {
        tag = 0
        line = plain($0)
        if (line ~ /^\./) { sub(/^\.[A-Za-z]+[ \t]*/, "", line); gsub(/"/, "", line) }
        print section "\t" line
    }' >"$work/tags"

awk -F '\t' '$1 == "COMMANDS" { split($2, w, /[ \t]+/); print w[1] }' "$work/tags" | sort -u >"$work/page.commands"
awk -F '\t' '$1 == "CONFIGURATION KEYS" { split($2, w, /[ \t]+/); print w[1] }' "$work/tags" |
    sort -u >"$work/page.keys"
awk -F '\t' '$1 == "OPTIONS" { print $2 }' "$work/tags" |
    { grep -oE '(^|[^[:alnum:]-])--?[a-z][a-z-]*' || true; } | sed 's/^[^-]*//' | sort -u >"$work/page.options"

# --- the comparison ---------------------------------------------------------------------
status=0
for kind in commands options keys; do
    if [ ! -s "$work/help.$kind" ]; then
        echo "$0: found no $kind in $binary --help: the usage text changed its layout" >&2
        status=1
        continue
    fi
    while read -r name; do
        echo "in --help but not in the manual page: $kind: $name"
        status=1
    done < <(comm -23 "$work/help.$kind" "$work/page.$kind")
    while read -r name; do
        echo "in the manual page but not in --help: $kind: $name"
        status=1
    done < <(comm -13 "$work/help.$kind" "$work/page.$kind")
done

if [ $status -eq 0 ]; then
    echo "manual page $page agrees with $binary --help:" \
        "$(paste -sd ' ' "$work/help.commands") |" \
        "$(paste -sd ' ' "$work/help.options") |" \
        "$(paste -sd ' ' "$work/help.keys")"
fi
exit $status
