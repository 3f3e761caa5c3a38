#!/usr/bin/env bash
# Checks that no engine file reads the process-wide configuration: the engine is handed its
# settings (config/InstallSettings) by the window's and nyxpack's commands; and that none
# includes a header of the window layer (src/gui). Then builds the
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
    grep -E '\.(cpp|h)$' | grep -vx 'core/config/ConfigStore\.\(cpp\|h\)')
[[ -n "$engine_files" ]] || { echo "engine-check: no engine sources found in src/CMakeLists.txt" >&2; exit 1; }
if readers=$(cd src && grep -n 'ConfigStore::instance' $engine_files); then
    echo "$readers" >&2
    echo "engine-check: engine files read ConfigStore::instance(); pass them an InstallSettings" >&2
    exit 1
fi

# The layers stay apart: no engine file (under src/core, or a platform seam of the core's list)
# includes a header of the window layer (src/gui, or a form header AUTOUIC makes there), however
# the path to it is spelt.
gui_headers=$(cd src/gui && { find . -name '*.h' | sed 's|^\./||'; find . -name '*.ui' -printf 'ui_%f\n' |
    sed 's|\.ui$|.h|'; })
[[ -n "$gui_headers" ]] || { echo "engine-check: no window headers found under src/gui" >&2; exit 1; }
gui_patterns=$(while read -r header; do
    printf '"%s"\n/%s"\n<%s>\n/%s>\n' "$header" "$header" "$header" "$header"
done <<< "$gui_headers")
core_files=$(cd src && { find core -name '*.cpp' -o -name '*.h'; echo "$engine_files"; } | sort -u)
if crossings=$(cd src && grep -nE '^[[:space:]]*#[[:space:]]*include' $core_files | grep -F "$gui_patterns"); then
    echo "$crossings" >&2
    echo "engine-check: engine files include window headers from src/gui" >&2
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
