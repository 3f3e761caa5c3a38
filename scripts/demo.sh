#!/usr/bin/env bash
# The demo: a fake game made from demo/, its translation packed onto a carrier, and the window.
# Usage: bash scripts/demo.sh [--headless] [extra cmake configure arguments...]
#   Builds (scripts/build.sh) with the demo skin, then in build/demo-run/ (recreated each run)
#   lays out a game folder from demo/game/ and packs demo/patch/ onto a small carrier file.
#   Default: opens the nyxor window with the carrier as its argument; without a display it runs
#   under xvfb-run and writes a screenshot. --headless: the whole life cycle with nyxpack
#   instead (list, install, verify, manifest, uninstall, folder back byte for byte).
#   Set NYXPACK / NYXOR to use other binaries.
set -euo pipefail

headless=0
if [[ "${1:-}" == "--headless" ]]; then
    headless=1
    shift
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bold='' plain=''
if [[ -t 1 ]]; then bold=$'\033[1m' plain=$'\033[0m'; fi
step=0
heading() {
    step=$((step + 1))
    printf '\n%s== %d. %s ==%s\n' "$bold" "$step" "$*" "$plain"
}
run() {
    printf '$'
    printf ' %q' "$@"
    printf '\n'
    "$@"
}

heading "Build"
bash scripts/build.sh "$@"

nyxpack="${NYXPACK:-$root/build/bin/nyxpack}"
config="$root/demo/config.json"
[[ -x "$nyxpack" ]] || { echo "demo: no nyxpack at $nyxpack" >&2; exit 1; }

# Names the configuration gives the game and the patch's own files.
read_constant() {
    python3 -c 'import json, sys
print(json.load(open(sys.argv[1], encoding="utf-8"))["constants"][sys.argv[2]])' "$config" "$1"
}
game_exe_name="$(read_constant GameExecutable)"
game_folder_name="$(read_constant FolderGame)"
data_folder_name="$(read_constant FolderData)"
manifest_rel="$(read_constant PatchManifestFile)"
backup_rel="$(read_constant PatchBackupDir)"

work="$root/build/demo-run"
library="$work/SteamLibrary"
game_dir="$library/steamapps/common/$game_folder_name"
pristine="$work/pristine"
carrier="$work/carrier.bin"

list_folder() {
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do
        if [[ -d "$p" ]]; then
            printf '  %10s  %s/\n' "" "${p#./}"
        else
            printf '  %10s  %s\n' "$(stat -c %s "$p")" "${p#./}"
        fi
    done)
}

heading "Lay out the demo game in $work"
rm -rf "$work"
mkdir -p "$game_dir"
cp -a demo/game/. "$game_dir/"
cp -a demo/game "$pristine"
[[ -f "$game_dir/$game_exe_name" ]] || { echo "demo: demo/game has no $game_exe_name" >&2; exit 1; }
[[ -d "$game_dir/$data_folder_name" ]] || { echo "demo: demo/game has no $data_folder_name/" >&2; exit 1; }
echo "game folder: $game_dir"
list_folder "$game_dir"
echo "The untranslated game says:"
"$game_dir/$game_exe_name" | sed 's/^/  /'

heading "Pack demo/patch/ onto a carrier"
echo "patch files:"
list_folder demo/patch
run "$nyxpack" pack demo/patch --config "$config" -o "$carrier" --carrier demo/carrier-stub.txt
carrier_stub_size=$(stat -c %s demo/carrier-stub.txt)
echo "carrier: $(stat -c %s "$carrier") bytes, of which the first $carrier_stub_size are the carrier file:"
if cmp -s -n "$carrier_stub_size" "$carrier" demo/carrier-stub.txt; then
    echo "  the carrier file's bytes are intact at the start"
else
    echo "demo: the carrier does not start with the carrier file's bytes" >&2
    exit 1
fi

if [[ "$headless" == 0 ]]; then
    heading "Open the window"
    nyxor="${NYXOR:-$root/build/bin/nyxor}"
    [[ -x "$nyxor" ]] || { echo "demo: no nyxor at $nyxor" >&2; exit 1; }
    echo "the game to pick: $game_dir/$game_exe_name"
    if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
        run "$nyxor" "$carrier"
    else
        shot="$work/nyxor-window.png"
        echo "no display here: running the window under xvfb-run for a screenshot"
        xvfb-run -a -s "-screen 0 1160x700x24" bash -c '
            "$1" "$2" & pid=$!
            sleep "${NYXOR_DEMO_WAIT:-5}"
            import -window root "$3"
            kill "$pid"; wait "$pid" 2>/dev/null || true' _ "$nyxor" "$carrier" "$shot"
        echo "screenshot of the window: $shot"
    fi
    exit 0
fi

heading "List the package"
run "$nyxpack" list "$carrier" --config "$config"

heading "Install"
run "$nyxpack" install "$carrier" --game-exe "$game_dir/$game_exe_name" --config "$config"

heading "Verify"
run "$nyxpack" verify --game-dir "$game_dir" --config "$config"

heading "Manifest ($manifest_rel)"
run cat "$game_dir/$manifest_rel"
echo

heading "The game folder after the install"
list_folder "$game_dir"
if [[ -d "$game_dir/$backup_rel" ]]; then
    echo "backups of the replaced files ($backup_rel):"
    list_folder "$game_dir/$backup_rel"
fi
echo "The translated game says:"
"$game_dir/$game_exe_name" | sed 's/^/  /'
echo "Changes against the untouched game:"
diff -r -q "$pristine" "$game_dir" | sed "s|$work/||g; s/^/  /" || true

heading "Uninstall"
run "$nyxpack" uninstall --game-dir "$game_dir" --config "$config"

heading "The game folder after the uninstall"
list_folder "$game_dir"
if [[ -d "$game_dir/Nyxor_temp" ]]; then
    echo "Nyxor_temp/ is the installer's scratch folder: its entries are written but not recorded"
    echo "in the manifest, so uninstall leaves them; the comparison below skips it."
fi
run diff -r -x Nyxor_temp "$pristine" "$game_dir" || true
# Uninstall removes the folder that held each listed file; a folder that held only another
# folder (Data/Fonts/ around Data/Fonts/vi/) stays behind, empty.
leftover=$(comm -13 <(cd "$pristine" && find . -type d | sort) \
    <(cd "$game_dir" && find . -type d -not -path './Nyxor_temp*' | sort))
for d in $leftover; do
    [[ -z "$(ls -A "$game_dir/$d")" ]] || { echo "unexpected: $d is not empty" >&2; exit 1; }
    echo "left empty by the uninstaller (held only a folder): ${d#./}/"
done
diff -r -q -x Nyxor_temp $(for d in $leftover; do printf -- '-x %s ' "$(basename "$d")"; done) \
    "$pristine" "$game_dir" >/dev/null
echo "Every game file is back byte for byte and every added file is gone."
echo "The restored game says:"
"$game_dir/$game_exe_name" | sed 's/^/  /'

printf '\n%sDemo finished: packed, listed, installed, verified and uninstalled.%s\n' "$bold" "$plain"
