#!/usr/bin/env bash
# Installs what is missing, configures build/ (Release, tests on: the CMake preset "default")
# and builds with every core (-j N or NYXOR_JOBS=N: with N).
# Usage: bash scripts/build.sh [-j N] [extra cmake configure arguments...]
#   e.g. bash scripts/build.sh -DNYXOR_PACKAGE_SALT='MyPatch-salt-0123456789!'
#   NYXOR_PRESET=ci configures with the preset "ci" instead (scripts/test.sh does under CI):
#   the same build in build/, every compiler warning an error.
# Executables land in build/bin/; `cmake --install build --prefix DIR` lays out a release.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh "$@"
set -- ${nyxor_args[@]+"${nyxor_args[@]}"}

bash scripts/deps.sh

preset="${NYXOR_PRESET:-default}"
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" -j"$NYXOR_JOBS"
