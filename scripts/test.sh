#!/usr/bin/env bash
# Installs what is missing, builds (see scripts/build.sh) and runs every test suite with CTest,
# then builds the fuzz targets with clang in build-fuzz/ and runs each for a short fixed number
# of inputs (scripts/fuzz.sh; NYXOR_SKIP_FUZZ=1 leaves them out).
# Usage: bash scripts/test.sh [extra cmake configure arguments...]
# Exits non-zero when the build or any test fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/build.sh "$@"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)"

if [[ "${NYXOR_SKIP_FUZZ:-0}" != 1 ]]; then
    bash scripts/fuzz.sh
fi
