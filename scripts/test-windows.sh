#!/usr/bin/env bash
# Cross-builds the Windows program (scripts/build-windows.sh) and runs its test executables
# under Wine with CTest: a Wine prefix of the build's own (build-win/wine-prefix), Wine's debug
# output off, and an Xvfb display of its own, since Wine needs one even for Qt's offscreen
# platform.
#
# Usage: bash scripts/test-windows.sh [extra cmake configure arguments...]
#   NYXOR_JOBS=N        processors to build and test with (default: all)
#   NYXOR_SKIP_BUILD=1  test what build-win/ holds without building first
#   NYXOR_WIN_BUILD_DIR=DIR  the cross build folder (default: build-win/)
#   extra CTest arguments after --, e.g. bash scripts/test-windows.sh -- -R tst_restore
# Exits non-zero when the build or any test fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${NYXOR_JOBS:-$(nproc)}"
win="${NYXOR_WIN_BUILD_DIR:-$root/build-win}"

configure_args=()
ctest_args=()
while [[ $# -gt 0 ]]; do
    if [[ "$1" == -- ]]; then
        shift
        ctest_args=("$@")
        break
    fi
    configure_args+=("$1")
    shift
done

if [[ "${NYXOR_SKIP_BUILD:-0}" != 1 ]]; then
    bash scripts/build-windows.sh "${configure_args[@]}"
fi
bash scripts/deps.sh --windows

# nyxpack is the engine and a console: on Windows too it takes nothing of Qt but Core.
if x86_64-w64-mingw32-objdump -p "$win/bin/nyxpack.exe" | grep -E 'DLL Name: Qt6(Gui|Widgets)'; then
    echo "test-windows: nyxpack.exe imports Qt's GUI libraries" >&2
    exit 1
fi

source "$root/tests/windows/wine-env.sh"
nyxor_wine_start "$win"
trap nyxor_wine_stop EXIT

# A test that fails is run once more: under Wine, beside the other suites, timing-bound checks
# fail now and then (the background clock's one-request count, the sound hold at start-up,
# under load). They still fail the leg when they fail twice; scripts/test-windows.sh --
# --repeat until-pass:1 shows each first failure. (A nyxpack run that does not end, which
# Wine shows about once in some hundred runs under load, the fault suite handles itself.)
if [[ "$win" -ef "$root/build-win" ]]; then
    tests=(--preset windows)
else
    # A preset runs the tests of its own folder; another folder is named with the same options.
    tests=(--test-dir "$win" --output-on-failure --no-tests=error)
fi
ctest "${tests[@]}" -j"$jobs" --repeat until-pass:2 "${ctest_args[@]}"
