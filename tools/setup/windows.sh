# Sourced after tools/setup/packages.sh: what the Windows build needs on a Debian 12 host.
#   p8_windows_packages         the mingw-w64 cross compilers, Wine, NSIS, fonts and locales
#   p8_build_wxmsw              static wxMSW 3.2.2, built once  -> P8_WXMSW_CONFIG (its wx-config)
#   p8_build_gtest_windows      static GoogleTest, built once   -> P8_GTEST_WINDOWS_PREFIX
#   p8_wine_prefix DIR          a private 64-bit Wine prefix    -> WINEPREFIX, WINEDEBUG, ...
#   p8_wine_prefix_dpi DIR DPI  the same with a screen of DPI (LogPixels)
#   p8_wine_server_start/_stop  keeps one wineserver up for a whole test run
#   p8_wine_chinese CMD...      runs CMD with Wine's system and user locale 0x0804 (zh-CN)
# The two libraries go to a cache outside the checkout, one directory per version and build
# options, so a fresh clone reuses them and a changed option never picks up a stale build.

# wine64 alone has no /usr/bin/wine, wineboot or wineserver: those are in "wine". Wine draws
# its window buttons, check marks and menus with its own fonts (fonts-wine, only recommended)
# and needs X libraries that it loads at run time.
P8_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
    libz-mingw-w64-dev nlohmann-json3-dev libcli11-dev wine wine64 fonts-wine nsis dpkg-dev googletest cmake make xvfb xauth
    fonts-wqy-microhei locales libxrender1 libxi6 libxcursor1 libxrandr2 libxinerama1
    libxfixes3 libxcomposite1)
P8_MINGW_TRIPLE=x86_64-w64-mingw32
P8_WINDOWS_TOOLCHAIN="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/mingw-w64-x86_64.cmake"

# Root (CI) keeps the builds machine-wide; anyone else in their own cache.
p8_cache_dir() {
    local dir=${P8_CACHE_DIR:-}
    if [ -z "$dir" ]; then
        if [ "$(id -u)" -eq 0 ]; then dir=/var/cache/p8r5262
        else dir=${XDG_CACHE_HOME:-$HOME/.cache}/p8r5262; fi
    fi
    mkdir -p "$dir" && echo "$dir"
}

p8_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

p8_windows_packages() {
    p8_install_packages "${P8_WINDOWS_PACKAGES[@]}" || return 1
    # Wine takes the Windows locale from LC_ALL/LANG, and its Unix character set too: under a
    # locale glibc cannot load, non-ASCII arguments and file names reach the program garbled.
    # Debian generates no locale by default.
    local locale missing=()
    for locale in en_US.UTF-8 zh_CN.UTF-8; do
        locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}" || missing+=("$locale")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        for locale in "${missing[@]}"; do
            p8_as_root sed -i "s/^# *\(${locale} UTF-8\)/\1/" /etc/locale.gen
            grep -q "^${locale} UTF-8" /etc/locale.gen ||
                echo "${locale} UTF-8" | p8_as_root tee -a /etc/locale.gen >/dev/null
        done
        p8_as_root locale-gen >/dev/null
    fi
}

# apt-get source needs a deb-src entry for the archive the machine already uses.
P8_DEB_SRC_FILE=/etc/apt/sources.list.d/p8r5262-deb-src.sources
p8_enable_deb_src() {
    apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Package:' && return 0
    [ -f "$P8_DEB_SRC_FILE" ] || p8_as_root tee "$P8_DEB_SRC_FILE" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    p8_as_root apt-get update -qq
}

p8_hash() { sha256sum | cut -c1-12; }

# The options of the build: the libraries the tool does not use are left out to shorten
# the build. Debian's source has no libpng, libjpeg, libtiff or expat inside, so those go
# (SVG and XML need them); zlib comes from libz-mingw-w64-dev. A release build that keeps
# wx's own checks (wxDEBUG_LEVEL 1) like Debian's wxGTK, so both ports fail alike.
P8_WXMSW_VERSION=3.2.2
P8_WXMSW_OPTIONS=("--host=$P8_MINGW_TRIPLE" --build=x86_64-pc-linux-gnu --with-msw
    --disable-shared --enable-unicode --disable-precomp-headers
    --disable-dependency-tracking --without-subdirs --with-cxx=17
    --with-zlib=sys --with-regex=builtin --without-expat --without-libpng --without-libjpeg
    --without-libtiff --without-liblzma --without-libcurl --without-opengl
    --disable-svg --disable-xrc --disable-html --disable-htmlhelp
    --disable-aui --disable-propgrid --disable-ribbon --disable-stc --disable-richtext
    --disable-webview --disable-mediactrl --disable-debugreport --disable-webrequest
    --disable-sockets --disable-protocols --disable-url --disable-fs_inet --disable-ipc
    --enable-uiactionsim
    "CC=$P8_MINGW_TRIPLE-gcc-posix" "CXX=$P8_MINGW_TRIPLE-g++-posix"
    "CFLAGS=-O2" "CXXFLAGS=-O2")

p8_build_wxmsw() {
    command -v $P8_MINGW_TRIPLE-g++-posix >/dev/null || p8_windows_packages || return 1
    local cache key prefix
    cache=$(p8_cache_dir) || return 1
    key=$({ printf '%s\n' "${P8_WXMSW_OPTIONS[@]}"; $P8_MINGW_TRIPLE-g++-posix --version | head -1; } | p8_hash)
    prefix=$cache/wxmsw-$P8_WXMSW_VERSION-$key
    if [ ! -f "$prefix/.p8-complete" ]; then
        p8_windows_packages || return 1
        # One build at a time, also across concurrent runs; the second waits and reuses it.
        (
            flock 9
            [ -f "$prefix/.p8-complete" ] && exit 0
            p8_enable_deb_src || exit 1
            # Whatever an interrupted build left behind.
            rm -rf "$prefix" "$cache"/wxmsw-build.*
            work=$(mktemp -d "$cache/wxmsw-build.XXXXXX") || exit 1
            trap 'rm -rf "$work"' EXIT
            cd "$work" || exit 1
            echo "Building static wxMSW $P8_WXMSW_VERSION into $prefix (15-20 minutes on 2 cores, once)"
            # As root, the _apt sandbox user could not write here.
            apt-get -o APT::Sandbox::User=root source -qq "wxwidgets3.2" >source.log 2>&1 ||
                { cat source.log >&2; exit 1; }
            src=$(find . -maxdepth 1 -type d -name "wxwidgets3.2-$P8_WXMSW_VERSION*" | head -1)
            [ -n "$src" ] || { echo "Debian's wxwidgets3.2 is not $P8_WXMSW_VERSION any more" >&2; exit 1; }
            mkdir build && cd build || exit 1
            if ! { nice -n 10 "../$src/configure" --prefix="$prefix" "${P8_WXMSW_OPTIONS[@]}" &&
                   nice -n 10 make -j"$(nproc)" && make install; } >build.log 2>&1; then
                tail -n 40 build.log >&2
                cp build.log "$cache/wxmsw-build.log"
                echo "wxMSW build failed; its log is $cache/wxmsw-build.log" >&2
                exit 1
            fi
            # Written last: its presence is what marks the install as whole.
            { echo "source $(cd .. && ls ./*.dsc)"; printf '%s\n' "${P8_WXMSW_OPTIONS[@]}"; } \
                >"$prefix/.p8-complete"
        ) 9>"$cache/wxmsw.lock" || return 1
    fi
    P8_WXMSW_PREFIX=$prefix
    P8_WXMSW_CONFIG=$prefix/bin/wx-config
    export P8_WXMSW_PREFIX P8_WXMSW_CONFIG
}

p8_build_gtest_windows() {
    command -v $P8_MINGW_TRIPLE-g++-posix >/dev/null && [ -d /usr/src/googletest ] ||
        p8_windows_packages || return 1
    local cache version options key prefix
    cache=$(p8_cache_dir) || return 1
    version=$(dpkg-query -W -f='${Version}' googletest)
    options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON
        -DCMAKE_TOOLCHAIN_FILE="$P8_WINDOWS_TOOLCHAIN")
    key=$({ printf '%s\n' "$version" "${options[@]:0:3}"; $P8_MINGW_TRIPLE-g++-posix --version | head -1; } | p8_hash)
    prefix=$cache/gtest-windows-${version%%-*}-$key
    if [ ! -f "$prefix/.p8-complete" ]; then
        (
            flock 9
            [ -f "$prefix/.p8-complete" ] && exit 0
            rm -rf "$prefix" "$cache"/gtest-build.*
            work=$(mktemp -d "$cache/gtest-build.XXXXXX") || exit 1
            trap 'rm -rf "$work"' EXIT
            echo "Building GoogleTest $version for Windows into $prefix"
            if ! { cmake -S /usr/src/googletest -B "$work" "${options[@]}" \
                       -DCMAKE_INSTALL_PREFIX="$prefix" &&
                   nice -n 10 cmake --build "$work" -j"$(nproc)" &&
                   cmake --install "$work"; } >"$work.log" 2>&1; then
                tail -n 40 "$work.log" >&2
                rm -f "$work.log"
                exit 1
            fi
            rm -f "$work.log"
            echo "googletest $version" >"$prefix/.p8-complete"
        ) 9>"$cache/gtest-windows.lock" || return 1
    fi
    P8_GTEST_WINDOWS_PREFIX=$prefix
    export P8_GTEST_WINDOWS_PREFIX
}

# CJK text: Wine has no Chinese font of its own. A zh-CN session finds WenQuanYi through
# fontconfig, but an English one draws Chinese text (a language menu, say) as boxes unless
# the UI fonts link to it. The Chinese font names are pinned to it too, so another CJK font
# installed later does not change the screenshots.
p8_wine_fonts_reg() {
    local link='wqy-microhei.ttc,WenQuanYi Micro Hei' face='WenQuanYi Micro Hei' name
    echo 'REGEDIT4'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]'
    for name in 'Tahoma' 'Tahoma Bold' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif' \
        'MS Sans Serif' 'Segoe UI' 'Arial' 'Lucida Sans Unicode' 'Courier New'; do
        echo "\"$name\"=\"$link\""
    done
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    for name in 'SimSun' 'NSimSun' 'SimHei' 'Microsoft YaHei' 'Microsoft YaHei UI' 'Microsoft JhengHei' \
        'PMingLiU' 'MingLiU' 'KaiTi' 'FangSong'; do
        echo "\"$name\"=\"$face\""
    done
}

# Creates (once) a 64-bit Wine prefix in DIR and exports what every later wine call needs.
# No Mono or Gecko prompt (mscoree, mshtml off) and no menu entries written to the host.
p8_wine_prefix() {
    local dir=${1:?p8_wine_prefix DIR}
    mkdir -p "$dir" && dir=$(cd "$dir" && pwd) || return 1
    export WINEPREFIX=$dir WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    local version
    version=$(wine --version 2>/dev/null) || { p8_windows_packages && version=$(wine --version); } || return 1
    [ "$(cat "$dir/.p8-complete" 2>/dev/null)" = "$version" ] && return 0
    # Never clear a directory that is not a prefix: DIR may be a mistake.
    if [ -n "$(ls -A "$dir")" ] && [ ! -f "$dir/system.reg" ]; then
        echo "$dir is neither empty nor a Wine prefix" >&2
        return 1
    fi
    echo "Preparing the Wine prefix $dir"
    # Creates the prefix, or brings one from another Wine version up to date. No display:
    # wineboot must open no window, and the prefix does not depend on one.
    DISPLAY='' wineboot -u >/dev/null 2>&1 || true
    # Debian's Wine does not look in /usr/share/wine/fonts, where fonts-wine puts Tahoma
    # and Marlett: without them captions show "0 1 r" for their buttons and the UI font
    # falls back to DejaVu. The Windows font folder is always searched.
    cp /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/" || return 1
    local reg="$dir/p8-fonts.reg"
    p8_wine_fonts_reg >"$reg"
    DISPLAY='' wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 || return 1
    rm -f "$reg"
    # The registry reaches the disk only when the server ends.
    wineserver -w
    [ -f "$dir/system.reg" ] || { echo "wineboot did not create $dir" >&2; return 1; }
    echo "$version" >"$dir/.p8-complete"
}

# A prefix as p8_wine_prefix makes it whose screen has DPI dots per inch (144: 150 %), for the
# window at another scale. A prefix of its own: Wine reads the DPI when its server starts, and
# the shared prefix's cases run side by side at 96. Wine 8 takes LogPixels from the user's
# desktop settings, and from the machine's font settings when the user has none: both are set.
p8_wine_prefix_dpi() {
    local dir=${1:?p8_wine_prefix_dpi DIR DPI} dpi=${2:?p8_wine_prefix_dpi DIR DPI}
    p8_wine_prefix "$dir" || return 1
    [ "$(cat "$dir/.p8-dpi" 2>/dev/null)" = "$dpi" ] && return 0
    local key
    for key in 'HKCU\Control Panel\Desktop' \
        'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        DISPLAY='' wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || return 1
    done
    wineserver -w
    echo "$dpi" >"$dir/.p8-dpi"
}

# One server for many short wine runs: a cold start costs 1.5-2.5 s, a warm one 0.05 s.
# Start it inside the X session the programs use, and stop it before that session ends.
# wineboot starts Wine's background services now, with no pipe of ours as their output:
# started by the first test instead, they would hold its stdout open and ctest (and
# gtest_discover_tests) would wait for them until its timeout. The server's own output goes
# nowhere: when a serial test hangs up its pty, the server gets SIGHUP and prints its whole
# object table (thousands of lines) to the stderr it started with.
p8_wine_server_start() {
    wineserver -p </dev/null >/dev/null 2>&1 || return 1
    wine wineboot </dev/null >/dev/null 2>&1
}
p8_wine_server_stop() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null || true; }

# Wine takes the Windows locale from LC_ALL/LANG.
p8_wine_chinese() { LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$@"; }
