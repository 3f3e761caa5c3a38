#!/usr/bin/env bash
# Build settings: malformed values stop the configure with a clear message, and values given
# at configure time end up in the programs (checked by building nyxpack with other values and
# running the interoperability test against it).
# Usage: build_settings_test.sh SOURCE_DIR WORK_DIR DEFAULT_NYXPACK PYTHON
set -euo pipefail
src=$1 work=$2 default_nyxpack=$3 python=$4
rm -rf "$work"
mkdir -p "$work"

check="$src/cmake/CheckBuildSettings.cmake"
good=(-DNYXOR_SEALED_KEY_TABLE=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
      -DNYXOR_SEALED_KEY_MASK=5A '-DNYXOR_PACKAGE_SALT=cu\stom salt; "with" quo')

expect_refused() {
    local what=$1 pattern=$2; shift 2
    if cmake "$@" -P "$check" >"$work/out.log" 2>&1; then
        echo "FAIL: $what was accepted"; exit 1
    fi
    grep -q "$pattern" "$work/out.log" || { echo "FAIL: $what: no clear message"; cat "$work/out.log"; exit 1; }
    echo "ok: $what refused: $(grep -m1 "$pattern" "$work/out.log" | sed 's/^ *//')"
}

cmake "${good[@]}" -P "$check" >/dev/null
echo "ok: well-formed settings accepted"
expect_refused "a 62-digit table" "NYXOR_SEALED_KEY_TABLE" "${good[@]}" \
    -DNYXOR_SEALED_KEY_TABLE=00112233445566778899aabbccddeeff00112233445566778899aabbccddee
expect_refused "a table with a non-hex digit" "NYXOR_SEALED_KEY_TABLE" "${good[@]}" \
    -DNYXOR_SEALED_KEY_TABLE=g0112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
expect_refused "a 3-digit mask" "NYXOR_SEALED_KEY_MASK" "${good[@]}" -DNYXOR_SEALED_KEY_MASK=5A0
expect_refused "a mask that is not hex" "NYXOR_SEALED_KEY_MASK" "${good[@]}" -DNYXOR_SEALED_KEY_MASK=zz
expect_refused "a 23-character salt" "NYXOR_PACKAGE_SALT" "${good[@]}" -DNYXOR_PACKAGE_SALT=12345678901234567890123
expect_refused "a salt with a non-ASCII character" "NYXOR_PACKAGE_SALT" "${good[@]}" \
    "-DNYXOR_PACKAGE_SALT=12345678901234567890123é"
# 24 characters, 28 bytes: named for its letters, not for a length it does not have.
expect_refused "a 24-character salt with Vietnamese letters" "holds others (ớấ" "${good[@]}" \
    "-DNYXOR_PACKAGE_SALT=Vietnamese salt với dấu!"
expect_refused "an empty salt" "got 0" "${good[@]}" "-DNYXOR_PACKAGE_SALT="

# A real configure refuses too, before anything is generated.
if cmake -S "$src" -B "$work/bad" -DNYXOR_BUILD_TESTS=OFF -DNYXOR_SEALED_KEY_MASK=1 >"$work/bad.log" 2>&1; then
    echo "FAIL: configure accepted a malformed mask"; exit 1
fi
grep -q "NYXOR_SEALED_KEY_MASK must be" "$work/bad.log" || { cat "$work/bad.log"; exit 1; }
echo "ok: configure stops on a malformed mask"

# Build nyxpack with other values and check the formats with the independent codec.
table=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
mask=5A
salt='cu\stom salt; "with" quo'
cmake -S "$src" -B "$work/custom" -DCMAKE_BUILD_TYPE=Release -DNYXOR_BUILD_TESTS=OFF \
    -DNYXOR_SEALED_KEY_TABLE=$table -DNYXOR_SEALED_KEY_MASK=$mask "-DNYXOR_PACKAGE_SALT=$salt" \
    >"$work/custom.log" 2>&1 || { cat "$work/custom.log"; exit 1; }
cmake --build "$work/custom" --target nyxpack -j"$(nproc)" >>"$work/custom.log" 2>&1 \
    || { tail -n 40 "$work/custom.log"; exit 1; }
custom_nyxpack="$work/custom/bin/nyxpack"
bash "$src/tests/interop/interop_test.sh" "$custom_nyxpack" "$src/tests/interop/nyxformat.py" \
    "$table" "$mask" "$salt" "$python" >"$work/interop.log" 2>&1 || { tail -n 30 "$work/interop.log"; exit 1; }
echo "ok: nyxpack built with custom settings agrees with the independent codec"

# And the two builds really differ: the default build cannot open the custom one's files.
printf '{"constants":{}}' >"$work/cfg.json"
"$custom_nyxpack" seal --magic NYX2 "$work/cfg.json" "$work/custom.nyx"
"$default_nyxpack" seal --magic NYX2 "$work/cfg.json" "$work/default.nyx"
if cmp -s "$work/custom.nyx" "$work/default.nyx"; then
    echo "FAIL: the custom key seals exactly like the default key"; exit 1
fi
echo "ok: custom and default keys seal differently"
rm -rf "$work"
