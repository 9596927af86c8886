#!/usr/bin/env bash
# Starts the tool under Xvfb in English and in Chinese and saves a picture of each window to
# build/screenshots/ (english.png, chinese.png), so the layout can be seen without a desktop;
# and in English with the desktop's text at 150 % (english-150.png). With a Windows build
# (./test.sh --windows made build-windows/), the Windows program under Wine too:
# windows-english.png, windows-chinese.png, and at 144 DPI windows-english-150.png. And the
# production window with eight slots at work on eight simulators (production.png, in English;
# about half a minute, the time of a module): four modules done, one failed, three being written.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=tools/setup/packages.sh
source tools/setup/packages.sh
p8_install_packages "${P8_PACKAGES[@]}" x11-apps imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target p8r5262-utility production-shot
mkdir -p build/screenshots

shoot() { # locale name [text scale]
    local locale=$1 name=$2 scale=${3:-1} screen=1024x800 ports
    # The window at 150 % is larger than the 100 % screen.
    [ "$scale" = 1 ] || screen=1600x1400
    ports=$(mktemp -d)
    GDK_DPI_SCALE=$scale xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" bash -c '
        P8R5262_PORT_DIR="$1" LANG="$2" LC_ALL="$2" ./build/p8r5262-utility &
        pid=$!
        for _ in $(seq 100); do
            xdotool search --onlyvisible --name "P8R5262" >/dev/null 2>&1 && break
            sleep 0.1
        done
        sleep 1.5
        xwd -root -silent | convert xwd:- "$3"
        kill $pid; wait $pid 2>/dev/null || true
    ' _ "$ports" "$locale" "build/screenshots/$name.png"
    rm -rf "$ports"
    echo "build/screenshots/$name.png"
}
shoot en_US.UTF-8 english
shoot zh_CN.UTF-8 chinese
shoot en_US.UTF-8 english-150 1.5
# The pointer in the corner, off the window: over a tile, a tooltip would be in the picture.
xvfb-run -a -s "-screen 0 1024x800x24 -noreset" bash -c '
    xdotool mousemove 1020 790
    build/production-shot en "xwd -root -silent | convert xwd:- -crop %g +repage build/screenshots/production.png"'
echo "build/screenshots/production.png"

if [ -x build-windows/p8r5262-utility.exe ] || [ -f build-windows/p8r5262-utility.exe ]; then
    # shellcheck source=tools/setup/windows.sh
    source tools/setup/windows.sh
    p8_windows_packages
    (p8_wine_prefix_dpi "$PWD/build-windows/wine-prefix-144" 144 >/dev/null)
    p8_wine_prefix "$PWD/build-windows/wine-prefix" >/dev/null
    shoot_windows() { # locale name [prefix screen]
        WINEPREFIX=${3:-$WINEPREFIX} xvfb-run -a -s "-screen 0 ${4:-1024x800}x24 -nolisten tcp -noreset" bash -c '
            source tools/setup/packages.sh
            source tools/setup/windows.sh
            p8_wine_server_start
            # Wine takes the system locale (Chinese: 0x0804) from LC_ALL.
            LANG="$1" LC_ALL="$1" wine build-windows/p8r5262-utility.exe >/dev/null 2>&1 </dev/null &
            for _ in $(seq 200); do
                xdotool search --onlyvisible --name "P8R5262" >/dev/null 2>&1 && break
                sleep 0.1
            done
            sleep 2
            xwd -root -silent | convert xwd:- "$2"
            p8_wine_server_stop
        ' _ "$1" "build/screenshots/$2.png"
        echo "build/screenshots/$2.png"
    }
    shoot_windows en_US.UTF-8 windows-english
    shoot_windows zh_CN.UTF-8 windows-chinese
    # 150 %: the prefix whose screen has 144 DPI.
    shoot_windows en_US.UTF-8 windows-english-150 "$PWD/build-windows/wine-prefix-144" 1600x1400
fi
