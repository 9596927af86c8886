# Sourced by run.sh and test.sh: installs the Debian packages the project needs, once.
# Works as root (CI) or through sudo; asks nothing (no stdin in CI).

# libasound2: the production window's sounds, looked up at run time, and the tests that play
# them through ALSA's own plugins (nothing else here brings it).
P8_PACKAGES=(g++ cmake make libwxgtk3.2-dev libgtk-3-dev libgtest-dev nlohmann-json3-dev libcli11-dev
             libssl-dev xvfb xauth xdotool fonts-wqy-microhei faketime libasound2)

p8_missing_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    echo "${missing[@]:-}"
}

p8_install_packages() {
    local missing
    missing=$(p8_missing_packages "$@")
    [ -z "$missing" ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "Missing packages: $missing. Install them as root: apt-get install $missing" >&2
            return 1
        fi
    fi
    echo "Installing: $missing"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing </dev/null
}
