#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (the CMake preset "fuzz") and runs
# each for a fixed number of inputs over its seed corpus (CTest label "fuzz"). scripts/test.sh
# calls it.
# Usage: bash scripts/fuzz.sh [-j N] [extra cmake configure arguments...]
#   e.g. bash scripts/fuzz.sh -DNYXOR_FUZZ_RUNS=20000
# Exits non-zero when the build fails or any target crashes; the input that crashed it is
# kept in build-fuzz/fuzz/work/<target>/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh "$@"
set -- ${nyxor_args[@]+"${nyxor_args[@]}"}

bash scripts/deps.sh

cmake --preset fuzz "$@"
cmake --build --preset fuzz -j"$NYXOR_JOBS"
ctest --preset fuzz -j"$NYXOR_JOBS"
