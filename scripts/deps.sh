#!/usr/bin/env bash
# Installs every Debian package that building, testing, the demo and the benchmarks need.
# Usage: bash scripts/deps.sh [--windows]
#   --windows  the packages of the Windows cross build and its tests under Wine instead
# Runs apt-get as root (or through sudo otherwise). When every package is already installed it
# does nothing at all: no apt-get is run.
set -euo pipefail

# The one list of packages the project needs.
PACKAGES=(
    # compiler and build
    build-essential
    cmake
    pkg-config
    # Qt 6 and the libraries the core links
    qt6-base-dev
    qt6-base-dev-tools
    qt6-multimedia-dev
    libfontconfig-dev
    # the music and button sounds on Linux: WAV/MP3 decoding, the PulseAudio output, and for
    # the tests a private sound server with a null sink (no sound card needed) and an encoder
    # that makes an MP3
    gstreamer1.0-plugins-good
    gstreamer1.0-pulseaudio
    pulseaudio
    pulseaudio-utils
    gstreamer1.0-tools
    qt6-image-formats-plugins
    qt6-qpa-plugins
    libgl-dev
    zlib1g-dev
    libdeflate-dev
    libssl-dev
    # scripts, demo and benchmarks
    python3
    time
    # screenshots of the window under a virtual display
    xvfb
    xauth
    xdotool
    imagemagick
    libjpeg-turbo-progs
    fonts-noto-core
    # fuzzing
    clang
    libclang-rt-14-dev
    # the format check (scripts/format-check.sh)
    clang-format
)

if [[ "${1:-}" == --windows ]]; then
    PACKAGES=(
        g++-mingw-w64-x86-64-posix
        gcc-mingw-w64-x86-64-posix
        mingw-w64-tools
        libz-mingw-w64-dev
        ninja-build
        cmake
        qt6-base-dev
        qt6-base-dev-tools
        xz-utils
        zip
        unzip
        wine
        wine64
        xvfb
        xauth
        xdotool
        imagemagick
    )
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    echo "deps: all ${#PACKAGES[@]} packages are installed"
    exit 0
fi

echo "deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "deps: not root and no sudo; install these packages: ${missing[*]}" >&2
    exit 1
fi

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
