#!/usr/bin/env bash
# `cmake --install` of the build into a fresh prefix gives a release folder that works on its
# own: the programs, the sound module and the sealed demo skin side by side in bin/, the demo's
# files in share/nyxor/demo/, nothing of the tests, nothing that points back into the build.
# Usage: install_layout_test.sh BUILD_DIR WORK_DIR
set -euo pipefail

build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
fail() { echo "install_layout: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
bin="$prefix/bin"
demo="$prefix/share/nyxor/demo"

for file in bin/nyxor bin/nyxpack bin/libnyxor_audio.so bin/Resource.nyx bin/config.nyx \
            bin/sfx/BGM.wav share/nyxor/demo/config.json share/nyxor/demo/carrier-stub.txt \
            share/nyxor/demo/game/Game.exe share/nyxor/demo/skin/Assets/Icon/Logo.ico \
            share/doc/nyxor/PACKAGING.md; do
    [[ -f "$prefix/$file" ]] || fail "no $file in the installed tree"
done
[[ -x "$bin/nyxor" && -x "$bin/nyxpack" && -x "$demo/game/Game.exe" ]] ||
    fail "a program lost its executable bit"
# Only what ships: no test, fault-injection or build-tool executable.
unexpected=$(cd "$prefix" && find . -type f \( -name 'tst_*' -o -name 'nyxpack_faults' \
    -o -name 'paint_skin' -o -name '*.a' \) | sort)
[[ -z "$unexpected" ]] || fail "files that do not ship were installed: $unexpected"

# Nothing points into the build folder, and every library the programs load is found.
for program in "$bin/nyxor" "$bin/nyxpack" "$bin/libnyxor_audio.so"; do
    if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -qF "$(cd "$build" && pwd)"; then
        fail "$program still looks for libraries in the build folder"
    fi
    if ldd "$program" | grep -q 'not found'; then
        ldd "$program" >&2
        fail "$program needs a library that is not found"
    fi
done

# The installed nyxpack makes a carrier from the installed demo, and reads the release in bin/
# as the window would: the sealed skin and configuration open with the build's key.
"$bin/nyxpack" pack "$demo/patch" --config "$demo/config.json" -o "$bin/carrier.bin" \
    --carrier "$demo/carrier-stub.txt" > "$work/pack.log"
"$bin/nyxpack" check "$bin" > "$work/check.log" 2>&1 || true
grep -q ': 0 error(s)' "$work/check.log" ||
    { cat "$work/check.log" >&2; fail "nyxpack check found errors"; }

# And installs it into a copy of the installed demo game.
cp -a "$demo/game" "$work/game"
"$bin/nyxpack" install "$bin/carrier.bin" --game-exe "$work/game/Game.exe" \
    --config "$demo/config.json" > "$work/install-run.log" 2>&1 ||
    { cat "$work/install-run.log" >&2; fail "nyxpack install from the installed tree failed"; }
"$bin/nyxpack" verify --game-dir "$work/game" --config "$demo/config.json" > "$work/verify.log" ||
    { cat "$work/verify.log" >&2; fail "the installed patch does not verify"; }
echo "install_layout: $(cd "$prefix" && find . -type f | wc -l) files installed; the release" \
    "in bin/ checks, packs, installs and verifies"
