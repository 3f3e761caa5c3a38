#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a fixed number of
# inputs over its seed corpus (CTest label "fuzz"). scripts/test.sh calls it.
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

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DNYXOR_BUILD_FUZZERS=ON -DNYXOR_BUILD_TESTS=OFF \
    -DNYXOR_DEMO_SKIN=OFF "$@"
cmake --build build-fuzz --target nyxor_fuzzers -j"$NYXOR_JOBS"
ctest --test-dir build-fuzz --output-on-failure --no-tests=error -L fuzz -j"$NYXOR_JOBS"
