#!/usr/bin/env bash
# Interoperability test: nyxpack (C++) against nyxformat.py, a second codec written in Python
# from the format description alone. Packages and sealed files made by one side must be read
# by the other, and an install from a Python-built package must be exact and fully undone.
#
# Usage: interop_test.sh NYXPACK NYXFORMAT_PY TABLE_HEX MASK_HEX SALT [PYTHON]
# Set NYXOR_INTEROP_KEEP=1 to keep the work folder after a successful run.
set -euo pipefail

if [ $# -lt 5 ] || [ $# -gt 6 ]; then
    echo "usage: $0 NYXPACK NYXFORMAT_PY TABLE_HEX MASK_HEX SALT [PYTHON]" >&2
    exit 2
fi
NYXPACK=$1
NYXFORMAT=$2
TABLE=$3
MASK=$4
SALT=$5
PYTHON=${6:-python3}
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d "${TMPDIR:-/tmp}/nyxor-interop.XXXXXX")
STATUS=fail
cleanup() {
    if [ "$STATUS" = pass ] && [ -z "${NYXOR_INTEROP_KEEP:-}" ]; then
        rm -rf "$WORK"
    else
        echo "work folder kept: $WORK" >&2
    fi
}
trap cleanup EXIT

STEP=0
step() {
    STEP=$((STEP + 1))
    echo
    echo "== [$STEP] $*"
}
check() { echo "   ok: $*"; }
fail() {
    echo "FAIL (step $STEP): $*" >&2
    exit 1
}

# Runs a command; on a non-zero exit fails with the message and the exit code.
must() {
    local what=$1
    shift
    local rc=0
    "$@" || rc=$?
    [ "$rc" -eq 0 ] || fail "$what: exit code $rc from: $*"
}

# Runs a command that must be refused (non-zero exit); prints the code it got.
must_refuse() {
    local what=$1
    shift
    local rc=0
    "$@" >"$WORK/refused.log" 2>&1 || rc=$?
    [ "$rc" -ne 0 ] || fail "$what: expected a non-zero exit, got 0 from: $*"
    check "$what (exit $rc: $(tail -n 1 "$WORK/refused.log"))"
}

py() { "$PYTHON" "$NYXFORMAT" "$@"; }

# Compares two files byte for byte; on a mismatch reports the first differing byte.
same_bytes() {
    local what=$1 a=$2 b=$3
    if ! cmp "$a" "$b" >"$WORK/cmp.log" 2>&1; then
        fail "$what: $a and $b differ: $(cat "$WORK/cmp.log") (sizes $(stat -c %s "$a") and $(stat -c %s "$b"))"
    fi
}

# After an uninstall: every file back byte for byte and every game folder present. The
# uninstaller removes only the direct parent folder of each file it listed, so a deeper chain of
# folders the patch created may stay behind, but only empty.
same_game_after_uninstall() {
    local what=$1 a=$2 b=$3 d
    if ! diff <(cd "$a" && find . -type f | sort) <(cd "$b" && find . -type f | sort) >"$WORK/files.log"; then
        cat "$WORK/files.log" >&2
        fail "$what: the files of $b differ from $a"
    fi
    while IFS= read -r f; do
        same_bytes "$what: $f" "$a/$f" "$b/$f"
    done < <(cd "$a" && find . -type f)
    if comm -23 <(cd "$a" && find . -type d | sort) <(cd "$b" && find . -type d | sort) | grep -q .; then
        fail "$what: a folder of the game is missing from $b"
    fi
    while IFS= read -r d; do
        [ -z "$(ls -A "$b/$d")" ] || fail "$what: $d was left behind and is not empty"
        echo "      (left empty, not a direct parent of a listed file: $d)"
    done < <(comm -13 <(cd "$a" && find . -type d | sort) <(cd "$b" && find . -type d | sort))
}

same_tree() {
    local what=$1 a=$2 b=$3
    if ! diff -r "$a" "$b" >"$WORK/diff.log" 2>&1; then
        cat "$WORK/diff.log" >&2
        fail "$what: diff -r $a $b reports the differences above"
    fi
}

[ -x "$NYXPACK" ] || fail "nyxpack binary not found or not executable: $NYXPACK"
[ -f "$NYXFORMAT" ] || fail "nyxformat.py not found: $NYXFORMAT"
echo "nyxpack:   $NYXPACK"
echo "nyxformat: $NYXFORMAT ($("$PYTHON" --version 2>&1))"
echo "work:      $WORK"

# ---------------------------------------------------------------------------------------------
step "Python RC4 against the RFC 6229 keystreams and the classic Key/Plaintext triples"
must "rc4 self-test" py rc4selftest

# ---------------------------------------------------------------------------------------------
step "fixtures: patch folder, pristine game folder, config, carrier stub"
PATCH=$WORK/patch
PRISTINE=$WORK/game.pristine
CFG=$WORK/config.json
STUB=$WORK/stub.exe
VI_DIR="dữ liệu"
VI_FILE="$VI_DIR/hội thoại.txt"

mkdir -p "$PATCH/data/maps/town" "$PATCH/$VI_DIR" "$PATCH/bin" "$PATCH/fonts"
printf 'Xin chào! Đây là bản dịch tiếng Việt.\nNhân vật: "Chào bạn."\n' >"$PATCH/$VI_FILE"
printf 'script line 1 (translated)\nscript line 2 (translated)\n' >"$PATCH/data/script.txt"
printf 'town map, nested three folders deep\n' >"$PATCH/data/maps/town/map01.dat"
: >"$PATCH/data/empty.txt"
head -c 307200 /dev/urandom >"$PATCH/bin/random.bin"
"$PYTHON" -c 'import sys; open(sys.argv[1], "wb").write((b"Nyxor compressible block 0123456789\n" * 60000)[:2 * 1024 * 1024])' \
    "$PATCH/fonts/big.dat"
[ "$(stat -c %s "$PATCH/fonts/big.dat")" -eq 2097152 ] || fail "2 MiB fixture has the wrong size"

mkdir -p "$PRISTINE/data" "$PRISTINE/$VI_DIR" "$PRISTINE/save"
printf 'MZ fake game executable\n' >"$PRISTINE/Game.exe"
chmod +x "$PRISTINE/Game.exe"
printf 'original script line 1\noriginal script line 2\n' >"$PRISTINE/data/script.txt"
printf 'Original Japanese dialogue\n' >"$PRISTINE/$VI_FILE"
printf 'save slot that the patch does not touch\n' >"$PRISTINE/save/slot1.dat"
printf 'readme of the game\n' >"$PRISTINE/readme.txt"

cat >"$CFG" <<'EOF'
{
    "constants": {
        "GameExecutable": "Game.exe",
        "GameVersion": "1.0",
        "EnableBackup": true
    },
    "general": {
        "EnableBackup": true
    }
}
EOF

# Leading bytes of a carrier: an "executable" of random bytes that holds no marker.
"$PYTHON" - "$STUB" <<'EOF'
import os, sys
while True:
    data = b"MZ" + os.urandom(65536)
    if b"Corvelith" not in data:
        break
open(sys.argv[1], "wb").write(data)
EOF
check "patch: $(cd "$PATCH" && find . -type f | sort | tr '\n' ' ')"
check "game:  $(cd "$PRISTINE" && find . -type f | sort | tr '\n' ' ')"

# ---------------------------------------------------------------------------------------------
step "Python alone: pack then unpack (inline with a carrier stub, and --side)"
mkdir -p "$WORK/py-inline" "$WORK/py-side"
PY_INLINE=$WORK/py-inline/Patch.exe
PY_SIDE=$WORK/py-side/Patch.exe
must "python pack (inline)" py pack "$PATCH" --config "$CFG" "--salt=$SALT" -o "$PY_INLINE" --carrier "$STUB"
must "python pack (--side)" py pack "$PATCH" --config "$CFG" "--salt=$SALT" -o "$PY_SIDE" --side
[ -f "$WORK/py-side/Nyxor.nyx" ] || fail "python pack --side wrote no Nyxor.nyx next to the carrier"
same_bytes "inline carrier starts with the stub" "$STUB" <(head -c "$(stat -c %s "$STUB")" "$PY_INLINE")
must "python unpack (inline)" py unpack "$PY_INLINE" --config "$CFG" "--salt=$SALT" "$WORK/py-inline.out"
same_tree "python inline round trip" "$PATCH" "$WORK/py-inline.out"
must "python unpack (--side)" py unpack "$PY_SIDE" --config "$CFG" "--salt=$SALT" "$WORK/py-side.out"
same_tree "python side-file round trip" "$PATCH" "$WORK/py-side.out"
check "python round trips give back the patch folder"
if [ "${SALT: -1}" = x ]; then WRONG_SALT="${SALT:0:${#SALT}-1}y"; else WRONG_SALT="${SALT:0:${#SALT}-1}x"; fi
must_refuse "python unpack with another salt is refused" \
    py unpack "$PY_INLINE" --config "$CFG" "--salt=$WRONG_SALT" "$WORK/wrong-salt.out"

# ---------------------------------------------------------------------------------------------
# Checks the install manifest against the patch folder and the pristine game folder.
MANIFEST_CHECK=$(
    cat <<'EOF'
import hashlib, json, os, sys

manifest_path, game, patch, pristine, game_version = sys.argv[1:6]
errors = []
with open(manifest_path, "rb") as f:
    m = json.loads(f.read().decode("utf-8"))
if not isinstance(m, dict):
    sys.exit("manifest is not a JSON object")

want = {"backupDir", "files", "gameVersion", "installedAt", "manifestVersion", "patchVersion"}
if set(m) != want:
    errors.append("top-level keys: missing %s, unexpected %s"
                  % (sorted(want - set(m)), sorted(set(m) - want)))
if m.get("manifestVersion") != 1 or isinstance(m.get("manifestVersion"), bool):
    errors.append("manifestVersion is %r, expected 1" % m.get("manifestVersion"))
if m.get("gameVersion") != game_version:
    errors.append("gameVersion is %r, expected %r" % (m.get("gameVersion"), game_version))
if not isinstance(m.get("installedAt"), str) or not m.get("installedAt"):
    errors.append("installedAt is %r, expected a non-empty string" % m.get("installedAt"))
if not isinstance(m.get("patchVersion"), str):
    errors.append("patchVersion is %r, expected a string" % m.get("patchVersion"))
backup_dir = m.get("backupDir")
if not isinstance(backup_dir, str):
    errors.append("backupDir is %r, expected a string" % backup_dir)
    backup_dir = ""
backup_root = backup_dir if os.path.isabs(backup_dir) else os.path.join(game, backup_dir)

patch_files = {}
for root, _, names in os.walk(patch):
    for n in names:
        full = os.path.join(root, n)
        patch_files[os.path.relpath(full, patch).replace(os.sep, "/")] = full

files = m.get("files")
if not isinstance(files, list):
    errors.append("files is %r, expected a list" % type(files).__name__)
    files = []
seen = set()
overwritten = 0
for i, e in enumerate(files):
    if not isinstance(e, dict) or not isinstance(e.get("path"), str):
        errors.append("files[%d] is not an object with a string path: %r" % (i, e))
        continue
    p = e["path"]
    if p in seen:
        errors.append("%s is listed twice" % p)
    seen.add(p)
    if p not in patch_files:
        errors.append("%s is listed but is not a patch file" % p)
        continue
    with open(patch_files[p], "rb") as f:
        data = f.read()
    sha = hashlib.sha256(data).hexdigest()
    if e.get("sha256") != sha:
        errors.append("%s: sha256 %r, expected %s" % (p, e.get("sha256"), sha))
    if e.get("size") != len(data) or isinstance(e.get("size"), bool):
        errors.append("%s: size %r, expected %d" % (p, e.get("size"), len(data)))
    existed = os.path.isfile(os.path.join(pristine, *p.split("/")))
    action = "overwritten" if existed else "added"
    keys = {"action", "path", "sha256", "size"} | ({"backup"} if existed else set())
    if set(e) != keys:
        errors.append("%s: keys %s, expected %s" % (p, sorted(e), sorted(keys)))
    if e.get("action") != action:
        errors.append("%s: action %r, expected %r" % (p, e.get("action"), action))
    if existed:
        overwritten += 1
        b = e.get("backup")
        if not isinstance(b, str) or not b:
            errors.append("%s: backup is %r, expected a path" % (p, b))
            continue
        candidates = [b] if os.path.isabs(b) else [os.path.join(game, b), os.path.join(backup_root, b)]
        with open(os.path.join(pristine, *p.split("/")), "rb") as f:
            original = f.read()
        good = False
        for c in candidates:
            if os.path.isfile(c):
                with open(c, "rb") as f:
                    good = good or f.read() == original
        if not good:
            errors.append("%s: backup %r holds no copy of the original (looked at %s)"
                          % (p, b, candidates))
missing = sorted(set(patch_files) - seen)
if missing:
    errors.append("patch files missing from the manifest: %s" % missing)
if overwritten and not os.path.isdir(backup_root):
    errors.append("backupDir %r is not a folder" % backup_dir)

for err in errors:
    print("   manifest: " + err, file=sys.stderr)
if errors:
    sys.exit(1)
print("   ok: manifest lists %d files (%d overwritten with backups), sha256 and sizes match"
      % (len(files), overwritten))
EOF
)

# Installs CARRIER with nyxpack into a fresh copy of the pristine game, checks the result and
# the manifest, runs verify, then uninstalls and compares with the pristine copy.
install_and_check() {
    local label=$1 carrier=$2
    local game=$WORK/game.$label
    rm -rf "$game"
    cp -a "$PRISTINE" "$game"

    must "nyxpack install ($label)" "$NYXPACK" install "$carrier" --game-exe "$game/Game.exe" --config "$CFG"
    local rel
    while IFS= read -r -d '' rel; do
        rel=${rel#./}
        [ -f "$game/$rel" ] || fail "$label: patched file $rel is missing from the game folder"
        same_bytes "$label: installed $rel" "$PATCH/$rel" "$game/$rel"
    done < <(cd "$PATCH" && find . -type f -print0)
    check "$label: every patch file is installed byte for byte"
    same_bytes "$label: untouched save/slot1.dat" "$PRISTINE/save/slot1.dat" "$game/save/slot1.dat"
    same_bytes "$label: untouched readme.txt" "$PRISTINE/readme.txt" "$game/readme.txt"
    same_bytes "$label: untouched Game.exe" "$PRISTINE/Game.exe" "$game/Game.exe"
    check "$label: files outside the patch are untouched"

    local manifest=$game/Nyxor/nyxor_install.json
    [ -f "$manifest" ] || fail "$label: no manifest at $manifest"
    "$PYTHON" -c "$MANIFEST_CHECK" "$manifest" "$game" "$PATCH" "$PRISTINE" "1.0" ||
        fail "$label: manifest $manifest does not describe the install (see above)"

    must "nyxpack verify after install ($label)" "$NYXPACK" verify --game-dir "$game" --config "$CFG"
    check "$label: nyxpack verify accepts the fresh install"
    printf 'tampered' >>"$game/data/maps/town/map01.dat"
    must_refuse "$label: nyxpack verify notices a changed file" \
        "$NYXPACK" verify --game-dir "$game" --config "$CFG"
    cp "$PATCH/data/maps/town/map01.dat" "$game/data/maps/town/map01.dat"

    must "nyxpack uninstall ($label)" "$NYXPACK" uninstall --game-dir "$game" --config "$CFG"
    same_game_after_uninstall "$label: game folder after uninstall equals the pristine copy" "$PRISTINE" "$game"
    check "$label: uninstall restores the pristine game folder exactly"
}

step "Python-built inline package (with carrier stub): nyxpack install / verify / uninstall"
install_and_check py-inline "$PY_INLINE"

step "Python-built side-file package (Nyxor.nyx): nyxpack install / verify / uninstall"
install_and_check py-side "$PY_SIDE"

# ---------------------------------------------------------------------------------------------
step "nyxpack-built packages unpacked by Python"
mkdir -p "$WORK/cpp-inline" "$WORK/cpp-stub" "$WORK/cpp-side"
CPP_INLINE=$WORK/cpp-inline/Patch.exe
CPP_STUB=$WORK/cpp-stub/Patch.exe
CPP_SIDE=$WORK/cpp-side/Patch.exe
must "nyxpack pack (inline)" "$NYXPACK" pack "$PATCH" --config "$CFG" -o "$CPP_INLINE"
must "nyxpack pack (inline, --carrier)" "$NYXPACK" pack "$PATCH" --config "$CFG" -o "$CPP_STUB" --carrier "$STUB"
must "nyxpack pack (--side)" "$NYXPACK" pack "$PATCH" --config "$CFG" -o "$CPP_SIDE" --side
[ -f "$WORK/cpp-side/Nyxor.nyx" ] || fail "nyxpack pack --side wrote no Nyxor.nyx next to $CPP_SIDE"
same_bytes "nyxpack carrier starts with the --carrier stub" "$STUB" <(head -c "$(stat -c %s "$STUB")" "$CPP_STUB")
check "nyxpack keeps the --carrier bytes as the carrier's leading bytes"

must "python unpack of nyxpack inline package" \
    py unpack "$CPP_INLINE" --config "$CFG" "--salt=$SALT" "$WORK/cpp-inline.out"
same_tree "nyxpack inline package decoded by python" "$PATCH" "$WORK/cpp-inline.out"
check "nyxpack inline package decodes to the patch folder"
must "python unpack of nyxpack --carrier package" \
    py unpack "$CPP_STUB" --config "$CFG" "--salt=$SALT" "$WORK/cpp-stub.out"
same_tree "nyxpack --carrier package decoded by python" "$PATCH" "$WORK/cpp-stub.out"
check "nyxpack --carrier package decodes to the patch folder"
must "python unpack of nyxpack side-file package" \
    py unpack "$CPP_SIDE" --config "$CFG" "--salt=$SALT" "$WORK/cpp-side.out"
same_tree "nyxpack side-file package decoded by python" "$PATCH" "$WORK/cpp-side.out"
check "nyxpack side-file package decodes to the patch folder"

same_tree "nyxpack-built and python-built inline packages, both unpacked" \
    "$WORK/cpp-inline.out" "$WORK/py-inline.out"
check "nyxpack-built and python-built inline packages hold the same files"
py list "$CPP_INLINE" --config "$CFG" "--salt=$SALT" | sed -n 's/^record [0-9]*: \(.*\) (.*/\1/p' >"$WORK/order.cpp"
py list "$PY_INLINE" --config "$CFG" "--salt=$SALT" | sed -n 's/^record [0-9]*: \(.*\) (.*/\1/p' >"$WORK/order.py"
if cmp -s "$WORK/order.cpp" "$WORK/order.py"; then
    check "both list their records in the same (sorted path) order"
else
    echo "   note: record order differs (nyxpack: $(tr '\n' ' ' <"$WORK/order.cpp"))"
fi

# ---------------------------------------------------------------------------------------------
step "sealed files: nyxpack seal -> python unseal, python seal -> nyxpack unseal"
SEAL=$WORK/seal
mkdir -p "$SEAL"
cat >"$SEAL/config.json" <<'EOF'
{"constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0"},
 "general": {"Title": "Bản dịch tiếng Việt", "EnableBackup": true}}
EOF
cp "$PATCH/bin/random.bin" "$SEAL/bundle.bin"
: >"$SEAL/empty.json"

for item in "NYX2 config.json" "NYX1 bundle.bin" "NYX2 empty.json"; do
    magic=${item%% *}
    name=${item#* }
    in=$SEAL/$name
    must "nyxpack seal --magic $magic $name" "$NYXPACK" seal --magic "$magic" "$in" "$SEAL/$name.cpp.sealed"
    [ "$(head -c 4 "$SEAL/$name.cpp.sealed")" = "$magic" ] ||
        fail "nyxpack seal of $name: first 4 bytes are '$(head -c 4 "$SEAL/$name.cpp.sealed" | od -An -c)', expected $magic"
    must "python unseal of nyxpack-sealed $name" \
        py unseal --table "$TABLE" --mask "$MASK" --expect-magic "$magic" "$SEAL/$name.cpp.sealed" "$SEAL/$name.py.plain"
    same_bytes "nyxpack seal -> python unseal of $name" "$in" "$SEAL/$name.py.plain"
    check "$magic $name: nyxpack seal -> python unseal gives the original bytes"

    must "python seal --magic $magic $name" \
        py seal --magic "$magic" --table "$TABLE" --mask "$MASK" "$in" "$SEAL/$name.py.sealed"
    must "nyxpack unseal of python-sealed $name" "$NYXPACK" unseal "$SEAL/$name.py.sealed" "$SEAL/$name.cpp.plain"
    same_bytes "python seal -> nyxpack unseal of $name" "$in" "$SEAL/$name.cpp.plain"
    check "$magic $name: python seal -> nyxpack unseal gives the original bytes"

    same_bytes "sealed $name from nyxpack and from python" "$SEAL/$name.cpp.sealed" "$SEAL/$name.py.sealed"
    check "$magic $name: both sealed files are identical byte for byte"
done

{ printf 'NYX3'; tail -c +5 "$SEAL/config.json.py.sealed"; } >"$SEAL/wrong-magic.sealed"
rc=0
py unseal --table "$TABLE" --mask "$MASK" "$SEAL/wrong-magic.sealed" "$SEAL/wrong.py.plain" 2>/dev/null || rc=$?
[ "$rc" -eq 1 ] || fail "python unseal of a NYX3 file: exit $rc, expected 1"
check "python unseal refuses the wrong magic NYX3 with exit 1"
must_refuse "nyxpack unseal refuses the wrong magic NYX3" \
    "$NYXPACK" unseal "$SEAL/wrong-magic.sealed" "$SEAL/wrong.cpp.plain"

STATUS=pass
echo
echo "interop: all $STEP steps passed"
