#!/usr/bin/env bash
# Installs the Debian packages the project needs, if any is missing. Sourced by ./test and ./run.
# Usage: source tools/deps.sh; itemed_deps [build|bench|windows|qt|release|calc]  (build: compile, test and
# run; bench: also the benchmark tools; windows: also the mingw-w64 cross compiler, GoogleTest's source
# and wine for the Windows build; qt: also what tools/windows/qt.sh needs to build Qt from Debian's
# source; release: also what makes and checks the release files, tools/release; calc: also
# LibreOffice Calc, headless, and its Python bridge, for the spreadsheet round trip of the command-line
# tests)

itemed_deps() {
    local pkgs=(
        build-essential cmake pkg-config
        libgtest-dev libgmock-dev libbenchmark-dev
        qt6-base-dev qt6-base-dev-tools libgl-dev
        libcli11-dev nlohmann-json3-dev libssl-dev
        clang libclang-rt-14-dev clang-format-14
        fonts-dejavu-core fonts-liberation2
        desktop-file-utils
    )
    if [[ "${1:-build}" == bench ]]; then
        pkgs+=(hyperfine ripgrep time python3 openssl)
    fi
    if [[ "${1:-build}" == windows ]]; then
        pkgs+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64)
    fi
    if [[ "${1:-build}" == release ]]; then
        pkgs+=(debhelper lintian appstream man-db bash-completion patchelf qt6-wayland nsis debootstrap python3 dpkg-dev)
    fi
    if [[ "${1:-build}" == calc ]]; then
        pkgs+=(libreoffice-calc-nogui python3-uno)
    fi
    if [[ "${1:-build}" == qt ]]; then
        pkgs+=(dpkg-dev ninja-build patch perl xz-utils python3)
    fi
    local missing=()
    for p in "${pkgs[@]}"; do
        if [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]]; then
            missing+=("$p")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    echo "Installing missing packages: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Run as root first:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    itemed_deps "$@"
fi
