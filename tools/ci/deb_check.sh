#!/usr/bin/env bash
# Makes the Debian package from a finished build and meets it the way Debian and a user
# would: lintian, an install through apt (dependencies from the archive), the installed
# files, libraries and manual pages, the command-line tool, then a purge that must leave
# nothing behind.
#   tools/ci/deb_check.sh BUILD_DIR
# BUILD_DIR must be configured and built already. Runs as root (or through sudo) and asks
# nothing, so it works in CI without stdin. A package left installed by an earlier run is
# purged first; the .deb and the -dbgsym .ddeb stay in BUILD_DIR.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
package=p8r5262-utility
started=$SECONDS

ok() { echo "ok:      $*"; }
skipped() { echo "skipped: $*"; }
fail() {
    echo "FAILED:  $*" >&2
    exit 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@" </dev/null
}

# cpack and lintian need these; the build itself needed the rest.
# shellcheck source=tools/setup/packages.sh
source "$repo/tools/setup/packages.sh"
p8_install_packages lintian dpkg-dev file binutils gzip man-db >/dev/null

[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build (no CPackConfig.cmake)"
for program in p8r5262-utility p8r5262-cli; do
    [ -x "$build/$program" ] || fail "$build/$program is not built"
done

work=$(mktemp -d)
chmod 755 "$work" # apt's download user reads the .deb from here
installed_by_us=0
# dpkg's state of a package ("installed", "config-files", ...); empty when dpkg never saw it.
installed_state() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true; }
# A failed check must not leave the package on the machine.
cleanup() {
    local state
    state=$(installed_state "$package")
    if [ $installed_by_us -eq 1 ] && [ -n "$state" ] && [ "$state" != "not-installed" ]; then
        apt_get remove --purge "$package" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# A package from an earlier run would hide what this one installs and removes.
for leftover in "$package-dbgsym" "$package"; do
    state=$(installed_state "$leftover")
    if [ -n "$state" ] && [ "$state" != "not-installed" ]; then
        apt_get remove --purge "$leftover" >"$work/leftover.log" 2>&1 ||
            { cat "$work/leftover.log"; fail "could not purge $leftover left by an earlier run"; }
        ok "purged $leftover left $state by an earlier run"
    fi
done

# --- the package ------------------------------------------------------------------------
arch=$(dpkg --print-architecture)
rm -f "$build"/"$package"_*.deb "$build"/"$package"-dbgsym_*.ddeb
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack -G DEB in $build"
fi
debs=("$build"/"$package"_*_"$arch".deb)
ddebs=("$build"/"$package"-dbgsym_*_"$arch".ddeb)
{ [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ]; } || fail "cpack made no single $package .deb"
{ [ ${#ddebs[@]} -eq 1 ] && [ -f "${ddebs[0]}" ]; } || fail "cpack made no single $package-dbgsym .ddeb"
deb=${debs[0]}
ddeb=${ddebs[0]}
ok "cpack made $(basename "$deb") and $(basename "$ddeb")"

version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(dpkg-parsechangelog -l "$repo/packaging/debian/changelog" -S Version)
[ "$version" = "$changelog_version" ] ||
    fail "package version $version, but packaging/debian/changelog ends at $changelog_version"
ok "packaging/debian/changelog has an entry for version $version"

# The package is made by the tool's authors, as the licence says, not by the module's maker.
authors=$(sed -n 's/^Copyright (c) [0-9]* //p' "$repo/LICENSE")
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[ "${maintainer%% <*}" = "$authors" ] || fail "the package's maintainer is \"$maintainer\", not $authors"
grep -q "^!define PUBLISHER \"$authors\"$" "$repo/packaging/windows/installer.nsi" ||
    fail "the Windows installer's publisher is not $authors"
ok "the package and the installer are made by $authors"

# The licence texts are written out three times; they must say the same.
mit_in_copyright=$(awk 'BEGIN { RS = ""; FS = "\n" }
    $1 == "License: MIT" { for (i = 2; i <= NF; ++i) print $i }' "$repo/packaging/debian/copyright" |
    sed -e 's/^ //' -e 's/^\.$//')
[ "$mit_in_copyright" = "$(sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE")" ] ||
    fail "the MIT text of packaging/debian/copyright differs from LICENSE"
expected_windows=$(
    cat "$repo/LICENSE"
    printf '\n\n'
    cat "$repo/packaging/windows/wxWidgets-licence.txt"
)
[ "$expected_windows" = "$(cat "$repo/packaging/windows/LICENSE-windows.txt")" ] ||
    fail "packaging/windows/LICENSE-windows.txt is not LICENSE followed by wxWidgets-licence.txt"
ok "LICENSE, packaging/debian/copyright and the Windows licence page agree"

lintian_status=0
lintian --display-info "$deb" "$ddeb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v "^running with root privileges" "$work/lintian.log" | sed 's/^/    lintian: /' || true
[ $lintian_status -le 1 ] || fail "lintian did not run (status $lintian_status)"
if grep -qE '^[EW]: ' "$work/lintian.log"; then
    fail "lintian reports errors or warnings (above)"
fi
ok "lintian: no error and no warning on the .deb and the .ddeb"

mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"

# --- installed --------------------------------------------------------------------------
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
if ! apt_get install "$work/$(basename "$deb")" >"$work/install.log" 2>&1; then
    # A fresh machine may have no package lists yet.
    apt_get update >>"$work/install.log" 2>&1 || true
    if ! apt_get install "$work/$(basename "$deb")" >>"$work/install.log" 2>&1; then
        cat "$work/install.log"
        fail "apt-get install ./$(basename "$deb")"
    fi
fi
installed_by_us=1
[ "$(installed_state "$package")" = "installed" ] || fail "$package is not installed after apt-get install"
ok "apt-get installed $package $version with its dependencies"

# dpkg's path-exclude (slim container images leave out manual pages and documentation)
# decides whether a file of the package lands on this machine.
dpkg_excludes() {
    local path=$1 excluded=1 line pattern
    while IFS= read -r line; do
        pattern=${line#*=}
        # shellcheck disable=SC2053 # the pattern is a glob on purpose
        if [[ $path == $pattern ]]; then
            [[ $line == path-exclude* ]] && excluded=0 || excluded=1
        fi
    done < <(cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null |
        sed -n 's/^[[:space:]]*\(path-\(exclude\|include\)\)[[:space:]]*[= ][[:space:]]*\(.*\)$/\1=\3/p')
    return $excluded
}

check_installed() { # path what
    if [ -f "$1" ] && [ -s "$1" ]; then
        ok "$2: $1"
    elif dpkg_excludes "$1" && [ -f "$work/deb$1" ]; then
        skipped "$2: $1 is in the package, but dpkg's path-exclude leaves it off this machine"
    else
        fail "$2: $1 is missing"
    fi
}
check_installed /usr/bin/p8r5262-utility "the window"
check_installed /usr/bin/p8r5262-cli "the command-line tool"
{ [ -x /usr/bin/p8r5262-utility ] && [ -x /usr/bin/p8r5262-cli ]; } || fail "the programs are not executable"
check_installed /usr/share/applications/p8r5262-utility.desktop "the menu entry"
check_installed /usr/share/icons/hicolor/256x256/apps/p8r5262-utility.png "the icon"
check_installed /usr/lib/udev/rules.d/60-p8r5262-modemmanager.rules "the udev rule"
check_installed /usr/share/man/man1/p8r5262-utility.1.gz "the window's manual page"
check_installed /usr/share/man/man1/p8r5262-cli.1.gz "the command-line tool's manual page"
check_installed /usr/share/doc/$package/copyright "the copyright file"
check_installed /usr/share/doc/$package/changelog.gz "the changelog"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/p8r5262-utility.desktop ||
        fail "desktop-file-validate finds fault with the menu entry"
    ok "desktop-file-validate accepts the menu entry"
else
    skipped "desktop-file-validate is not installed (lintian checked the menu entry)"
fi

for page in p8r5262-utility p8r5262-cli; do
    if [ -f /usr/share/man/man1/$page.1.gz ]; then
        found=$(man -w $page 2>/dev/null) || fail "man -w $page finds no manual page"
        [ "$found" = /usr/share/man/man1/$page.1.gz ] || fail "man -w $page finds $found"
        ok "man -w $page finds $found"
    fi
done

for program in p8r5262-utility p8r5262-cli; do
    ldd "/usr/bin/$program" >"$work/ldd.log" 2>&1 || { cat "$work/ldd.log"; fail "ldd /usr/bin/$program"; }
    if grep -q "not found" "$work/ldd.log"; then
        grep "not found" "$work/ldd.log"
        fail "/usr/bin/$program: libraries not found"
    fi
    ok "ldd resolves all $(grep -c '=>' "$work/ldd.log") libraries of /usr/bin/$program"
done

# The debug package must hold the symbols of exactly these programs.
dpkg-deb -c "$ddeb" >"$work/ddeb.contents"
for program in p8r5262-utility p8r5262-cli; do
    build_id=$(LC_ALL=C readelf -n "/usr/bin/$program" | sed -n 's/^[[:space:]]*Build ID: \([0-9a-f]*\)$/\1/p')
    [ -n "$build_id" ] || fail "/usr/bin/$program has no build id"
    debug_file=usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
    grep -q "\./$debug_file\$" "$work/ddeb.contents" ||
        fail "$(basename "$ddeb") has no $debug_file for /usr/bin/$program"
    if LC_ALL=C readelf -S "/usr/bin/$program" | grep -q '\.symtab'; then
        fail "/usr/bin/$program is not stripped"
    fi
done
ok "both programs are stripped; their symbols are in $(basename "$ddeb") under their build ids"

modes_status=0
env LC_ALL=C /usr/bin/p8r5262-cli modes >"$work/modes.txt" </dev/null || modes_status=$?
[ $modes_status -eq 0 ] || fail "/usr/bin/p8r5262-cli modes exits with status $modes_status"
modes=$(wc -l <"$work/modes.txt")
[ "$modes" -eq 105 ] || fail "/usr/bin/p8r5262-cli modes prints $modes lines, not 105"
ok "/usr/bin/p8r5262-cli modes prints the 105 delay modes and exits with 0"

cli_page=/usr/share/man/man1/p8r5262-cli.1.gz
[ -f $cli_page ] || cli_page=$work/deb$cli_page
"$repo/packaging/man/check_cli_manual.sh" /usr/bin/p8r5262-cli "$cli_page" >"$work/manual.log" 2>&1 ||
    { cat "$work/manual.log"; fail "the command-line tool's manual page and its --help differ"; }
ok "the command-line tool's manual page names the options, commands and keys of its --help"

# --- removed ----------------------------------------------------------------------------
# What dpkg installed, taken before the purge: files (and links) must go, and so must our
# own directories; directories shared with other packages (/usr/bin) stay.
dpkg -L "$package" | while IFS= read -r path; do
    if [ -z "$path" ] || [ "$path" = "/." ]; then
        continue
    elif [ -d "$path" ] && [ ! -L "$path" ]; then
        if [[ $path == *p8r5262* ]]; then echo "directory $path"; fi
    else
        echo "file $path"
    fi
done >"$work/owned"
apt_get remove --purge "$package" >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log"; fail "apt-get remove --purge $package"; }
installed_by_us=0
state=$(installed_state "$package")
[ -z "$state" ] || [ "$state" = "not-installed" ] || fail "$package is still known to dpkg as $state"
left=0
while read -r kind path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
        echo "    left behind: $kind $path" >&2
        left=1
    fi
done <"$work/owned"
[ $left -eq 0 ] || fail "apt-get remove --purge left files of $package behind"
ok "apt-get remove --purge took away $package, nothing left: files $(grep -c '^file ' "$work/owned")," \
    "directories of its own $(grep -c '^directory ' "$work/owned")"

ok "Debian package checks passed in $((SECONDS - started)) s"
