#!/usr/bin/env bash
# Installs what is missing, configures build/ (Release, tests on) and builds with every core
# (-j N or NYXOR_JOBS=N: with N).
# Usage: bash scripts/build.sh [-j N] [extra cmake configure arguments...]
#   e.g. bash scripts/build.sh -DNYXOR_PACKAGE_SALT='MyPatch-salt-0123456789!'
# Executables land in build/bin/ (nyxpack, and nyxor once the window exists).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh "$@"
set -- ${nyxor_args[@]+"${nyxor_args[@]}"}

bash scripts/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNYXOR_BUILD_TESTS=ON "$@"
cmake --build build -j"$NYXOR_JOBS"
