#!/usr/bin/env bash
# Installs what is missing, builds (see scripts/build.sh) and runs every test suite with CTest,
# checks that the engine and nyxpack build on Qt Core alone (scripts/engine-check.sh),
# then builds the fuzz targets with clang in build-fuzz/ and runs each for a short fixed number
# of inputs (scripts/fuzz.sh; NYXOR_SKIP_FUZZ=1 leaves them out), then the Windows leg: the
# cross build and its tests under Wine (scripts/test-windows.sh) when the Windows SDK is at hand
# (NYXOR_WINSDK_ARCHIVE names its archive, or build-win-sdk/ holds it); otherwise one line says
# it was skipped. NYXOR_SKIP_WINDOWS=1 leaves it out. NYXOR_FORMAT_CHECK=1 first checks the
# sources against .clang-format (scripts/format-check.sh). Under CI (CI=true) build/ is
# configured with the CMake preset "ci" (warnings are errors) unless NYXOR_PRESET says otherwise.
# Usage: bash scripts/test.sh [-j N] [extra cmake configure arguments...]
# Exits non-zero when the build or any test fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh "$@"
set -- ${nyxor_args[@]+"${nyxor_args[@]}"}

if [[ "${NYXOR_FORMAT_CHECK:-0}" == 1 ]]; then
    bash scripts/format-check.sh
fi

if [[ "${CI:-}" == true && -z "${NYXOR_PRESET:-}" ]]; then
    export NYXOR_PRESET=ci
fi
bash scripts/build.sh "$@"

export QT_QPA_PLATFORM=offscreen
ctest --preset "${NYXOR_PRESET:-default}" -j"$NYXOR_JOBS"
bash scripts/engine-check.sh "$@"

if [[ "${NYXOR_SKIP_FUZZ:-0}" != 1 ]]; then
    bash scripts/fuzz.sh
fi

if [[ "${NYXOR_SKIP_WINDOWS:-0}" == 1 ]]; then
    echo "test: Windows leg left out (NYXOR_SKIP_WINDOWS=1)"
elif [[ -n "${NYXOR_WINSDK_ARCHIVE:-}" || -f build-win-sdk/mingw-w64-x86_64.cmake ]]; then
    started=$SECONDS
    bash scripts/test-windows.sh "$@"
    echo "test: the Windows leg (cross build and tests under Wine) took $((SECONDS - started)) s"
else
    echo "test: Windows leg skipped: no Windows SDK (set NYXOR_WINSDK_ARCHIVE to its archive, or" \
         "run scripts/windows-sdk.sh once to build it from Debian's sources, then run this again)"
fi
