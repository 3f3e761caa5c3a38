#!/usr/bin/env bash
# Checks that no engine file reads the process-wide configuration: the engine is handed its
# settings (config/InstallSettings) by the window's and nyxpack's commands. Then builds the
# engine and nyxpack alone, with Qt Core as the only Qt module CMake is asked for, in
# build-engine/ (the CMake preset "engine"): a GUI header in the engine then fails to compile.
# Then checks that the nyxpack of the normal build (build/, or the folder given) loads no Qt GUI
# library either.
# scripts/test.sh calls it. Usage: bash scripts/engine-check.sh [extra cmake configure arguments...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh "$@"
set -- ${nyxor_args[@]+"${nyxor_args[@]}"}

# The engine's files are those of nyxor_core (NYXOR_CORE_SOURCES in src/CMakeLists.txt); only
# the store itself may name its instance.
engine_files=$(sed -n '/^set(NYXOR_CORE_SOURCES/,/^)/p' src/CMakeLists.txt | tr -s ' \t' '\n' |
    grep -E '\.(cpp|h)$' | grep -vx 'config/ConfigStore\.\(cpp\|h\)')
[[ -n "$engine_files" ]] || { echo "engine-check: no engine sources found in src/CMakeLists.txt" >&2; exit 1; }
if readers=$(cd src && grep -n 'ConfigStore::instance' $engine_files); then
    echo "$readers" >&2
    echo "engine-check: engine files read ConfigStore::instance(); pass them an InstallSettings" >&2
    exit 1
fi

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --preset engine "${launcher[@]}" "$@" \
    > build-engine.log 2>&1 || { cat build-engine.log; exit 1; }
cmake --build --preset engine -j"$NYXOR_JOBS" > build-engine.log 2>&1 ||
    { cat build-engine.log; echo "engine-check: the engine does not build on Qt Core alone" >&2; exit 1; }
rm -f build-engine.log
for nyxpack in build-engine/bin/nyxpack build/bin/nyxpack; do
    [[ -x "$nyxpack" ]] || continue
    if ldd "$nyxpack" | grep -E 'libQt6(Gui|Widgets)'; then
        echo "engine-check: $nyxpack loads Qt's GUI libraries" >&2
        exit 1
    fi
done
echo "engine-check: the engine and nyxpack build and run on Qt Core alone"
