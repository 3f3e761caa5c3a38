#!/usr/bin/env bash
# nyxpack on Linux and nyxpack.exe (under Wine) read each other's files: both seal the same
# bytes and pack the same package byte for byte, a package packed by either installs with the
# other (verified and uninstalled by the other again), leaving the game folder as it was.
#
# Usage: nyxpack_interop.sh LINUX_NYXPACK WINDOWS_NYXPACK_EXE
#   Runs under scripts/test-windows.sh (WINE, WINEPREFIX, DISPLAY set); without WINE it uses
#   /usr/lib/wine/wine64. NYXOR_INTEROP_KEEP=1 keeps the work folder after a pass.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 LINUX_NYXPACK WINDOWS_NYXPACK_EXE" >&2
    exit 2
fi
LINUX=$1
WINDOWS=$2
WINE=${WINE:-/usr/lib/wine/wine64}
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen WINEDEBUG=${WINEDEBUG:--all}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/nyxor-wininterop.XXXXXX")
STATUS=fail
cleanup() {
    if [ "$STATUS" = pass ] && [ -z "${NYXOR_INTEROP_KEEP:-}" ]; then
        rm -rf "$WORK"
    else
        echo "work folder kept: $WORK" >&2
    fi
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# linux|windows ARGS...: one side's nyxpack. The Windows one gets the same Unix paths as
# Z: paths (Wine's drive for the Unix root); its output is kept beside the other logs.
run() {
    local side=$1
    shift
    if [ "$side" = linux ]; then
        "$LINUX" "$@"
    else
        local args=() a
        for a in "$@"; do
            case "$a" in
            /*) args+=("Z:$a") ;;
            *) args+=("$a") ;;
            esac
        done
        "$WINE" "$WINDOWS" "${args[@]}" </dev/null
    fi
}
must() {
    local what=$1
    shift
    "$@" >"$WORK/last.log" 2>&1 || { cat "$WORK/last.log" >&2; fail "$what"; }
}
same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }

cat >"$WORK/config.json" <<'JSON'
{"constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0"},
 "general": {"EnableBackup": true}}
JSON

# The patch: Vietnamese names, an empty file, binary data, and one file past the installer's
# in-memory limit, so its streamed path is taken on both sides.
PATCH=$WORK/patch
mkdir -p "$PATCH/dữ liệu/sâu" "$PATCH/data"
printf 'Xin chào! Chúng ta đi thôi.\n' >"$PATCH/dữ liệu/Lời thoại Tiếng Việt.txt"
printf 'bản dịch\r\nhai dòng\n' >"$PATCH/data/script.txt"
: >"$PATCH/data/empty.dat"
head -c 70000 /dev/urandom >"$PATCH/dữ liệu/sâu/âm thanh.bin"
head -c 20000000 /dev/urandom >"$PATCH/data/movie.raw"

# The game as the player has it: two of the patch's files exist and are replaced.
GAME0=$WORK/game0
mkdir -p "$GAME0/data" "$GAME0/dữ liệu" "$GAME0/saves"
printf 'MZ game\n' >"$GAME0/Game.exe"
printf 'original script\n' >"$GAME0/data/script.txt"
printf 'lời gốc\n' >"$GAME0/dữ liệu/Lời thoại Tiếng Việt.txt"
printf 'kept\n' >"$GAME0/data/keep.txt"

# Sealing: the same bytes from both.
head -c 5000 /dev/urandom >"$WORK/plain.bin"
for side in linux windows; do
    must "$side seals the configuration" run $side seal --magic NYX2 "$WORK/config.json" "$WORK/config.$side.nyx"
    must "$side seals a bundle's bytes" run $side seal --magic NYX1 "$WORK/plain.bin" "$WORK/plain.$side.nyx"
done
same "$WORK/config.linux.nyx" "$WORK/config.windows.nyx" "sealed configurations"
same "$WORK/plain.linux.nyx" "$WORK/plain.windows.nyx" "sealed bundles"
for pair in "linux windows" "windows linux"; do
    set -- $pair
    must "$2 unseals what $1 sealed" run $2 unseal "$WORK/config.$1.nyx" "$WORK/config.$1-by-$2.json"
    same "$WORK/config.json" "$WORK/config.$1-by-$2.json" "configuration unsealed by $2"
done
echo "ok: sealed files are the same bytes from both, and each unseals the other's"

# Packing: the same package from both, inline and with a side file.
for side in linux windows; do
    mkdir -p "$WORK/out.$side" "$WORK/side.$side"
    must "$side packs" run $side pack "$PATCH" --config "$WORK/config.linux.nyx" -o "$WORK/out.$side/Setup.exe"
    must "$side packs with a side file" run $side pack "$PATCH" --config "$WORK/config.json" --side -o "$WORK/side.$side/Setup.exe"
done
same "$WORK/out.linux/Setup.exe" "$WORK/out.windows/Setup.exe" "inline packages"
same "$WORK/side.linux/Nyxor.nyx" "$WORK/side.windows/Nyxor.nyx" "side files"
same "$WORK/side.linux/Setup.exe" "$WORK/side.windows/Setup.exe" "carriers of the side files"
echo "ok: both pack the same bytes"

# Each side's package installed, verified and uninstalled by the other.
for pair in "linux windows" "windows linux"; do
    set -- $pair
    for kind in out side; do
        game=$WORK/game.$kind.$1-to-$2
        cp -a "$GAME0" "$game"
        must "$2 lists $1's $kind package" run $2 list "$WORK/$kind.$1/Setup.exe" --config "$WORK/config.json"
        grep -q "  dữ liệu/Lời thoại Tiếng Việt.txt$" "$WORK/last.log" || fail "$2 lists no Vietnamese name"
        must "$2 installs $1's $kind package" run $2 install "$WORK/$kind.$1/Setup.exe" --game-exe "$game/Game.exe" --config "$WORK/config.json"
        (cd "$PATCH" && find . -type f) | while read -r rel; do
            same "$PATCH/$rel" "$game/$rel" "$rel installed by $2 from $1's package"
        done
        same "$GAME0/data/script.txt" "$game/Nyxor/bak/data/script.txt" "backup made by $2"
        must "$1 verifies what $2 installed" run $1 verify --game-dir "$game" --config "$WORK/config.json"
        must "$1 uninstalls what $2 installed" run $1 uninstall --game-dir "$game" --config "$WORK/config.json"
        diff -r "$GAME0" "$game" >"$WORK/diff.log" || { cat "$WORK/diff.log" >&2; fail "$1 did not give back the game installed by $2"; }
    done
done
echo "ok: packages from either side install with the other, the other verifies and uninstalls"
STATUS=pass
echo PASS
