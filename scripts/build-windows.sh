#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 (the CMake preset "windows"): nyxor.exe,
# nyxpack.exe and the Windows test executables into build-win/, a runnable release in build-win/release/ (the two programs, the
# Qt and MinGW DLLs and plugins they load, the demo skin) and build-win/nyxor-windows.zip of it.
#
# Usage: bash scripts/build-windows.sh [extra cmake configure arguments...]
#   The extra arguments (build settings such as -DNYXOR_PACKAGE_SALT=...) go to both builds:
#   the host build in build/ whose skin painter and nyxpack make the demo skin, and the cross
#   build, so the sealed files match the Windows programs.
#   NYXOR_JOBS=N builds with N processors (default: all).
#   NYXOR_WIN_BUILD_DIR=DIR cross-builds into DIR instead of build-win/.
#   NYXOR_SKIP_HOST_BUILD=1 takes the host tools from build/ as they are.
#   NYXOR_PRESET=ci configures the host build with that preset (as scripts/build.sh does).
#   The SDK comes from scripts/windows-sdk.sh (NYXOR_WINSDK_ARCHIVE, see there); its toolchain
#   file is given to the preset as CMAKE_TOOLCHAIN_FILE.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${NYXOR_JOBS:-$(nproc)}"
win="${NYXOR_WIN_BUILD_DIR:-$root/build-win}"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

bash scripts/deps.sh
bash scripts/deps.sh --windows
sdk=$(bash scripts/windows-sdk.sh "$root/build-win-sdk" | tail -n 1)

# The host tools the cross build runs, from the host build of the same sources and settings.
if [[ "${NYXOR_SKIP_HOST_BUILD:-0}" != 1 ]]; then
    cmake --preset "${NYXOR_PRESET:-default}" "$@" >/dev/null
    cmake --build build -j"$jobs" --target paint_skin nyxpack
fi

cmake --preset windows -B "$win" "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$sdk/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$win" -j"$jobs"
cmake --build "$win" --target windows_release
echo "build-windows: release in $win/release/, archive $win/nyxor-windows.zip"
