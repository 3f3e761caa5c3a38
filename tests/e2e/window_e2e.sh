#!/usr/bin/env bash
# The window end to end, driven under a virtual X display as a player would drive it.
#
# Usage: bash window_e2e.sh NYXOR NYXPACK SOURCE_DIR [WORK_DIR]
#   NYXOR       the built window; Resource.nyx and sfx/ are taken from its folder
#   NYXPACK     the built packer, used to seal the configuration and pack the carrier
#   SOURCE_DIR  the repository (demo/config.json and src/gui/ui/MainWindow.ui are read)
#   WORK_DIR    folder to lay everything out in, recreated each run (default: a new temporary
#               one); it keeps the screenshots and the window's output for a look afterwards
#
# First run: the game is found in a fake Steam library under a fake HOME, the mouse clicks the
# install button, the completion question is answered "Không", the window closes; every patched
# file must then equal the patch, the backups must hold the originals and the manifest must be
# there. Second run: the mouse clicks "Gỡ Việt Hóa", the confirmation is answered "Chắc", the
# done box is dismissed and the close button is clicked; the game folder must then be its
# pristine copy again, byte for byte.
#
# Environment: E2E_TIMEOUT (seconds for each wait, default 30).
set -euo pipefail

if [[ $# -lt 3 || $# -gt 4 ]]; then
    echo "usage: $0 NYXOR NYXPACK SOURCE_DIR [WORK_DIR]" >&2
    exit 2
fi

abspath() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd -P)" "$(basename "$1")"); }
nyxor_built="$(abspath "$1")"
nyxpack="$(abspath "$2")"
source_dir="$(cd "$3" && pwd -P)"
# shellcheck source=tests/support/window_driving.sh
source "$source_dir/tests/support/window_driving.sh"
wait_seconds="${E2E_TIMEOUT:-30}"
# Screenshots and the window only ever go to the display this script starts.
unset DISPLAY WAYLAND_DISPLAY
started_at=$SECONDS

log() { printf '[e2e %3ds] %s\n' "$((SECONDS - started_at))" "$*"; }

# ---------------------------------------------------------------------------------------------
# Clean-up and failure reporting
xvfb_pid=''
nyxor_pid=''
shots=()
nyxor_log=''

cleanup() {
    stop_pid "$nyxor_pid"
    nyxor_pid=''
    stop_pid "$xvfb_pid"
    xvfb_pid=''
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A screenshot of the whole virtual display into the work folder, once both exist.
shot_count=0

fail() {
    echo "window_e2e: FAILED: $*" >&2
    shot "failure" || true
    if [[ -n "$nyxor_log" && -s "$nyxor_log" ]]; then
        echo "--- last lines of the window's output ($nyxor_log) ---" >&2
        tail -n 30 "$nyxor_log" >&2
        if grep -q 'QApplication was not created in the main() thread' "$nyxor_log"; then
            echo "(Qt took another thread for the main one: something made a QObject, a QFile" \
                "say, off the main thread before the application object existed)" >&2
        fi
    fi
    if [[ ${#shots[@]} -gt 0 ]]; then
        echo "--- screenshots, in order ---" >&2
        printf '  %s\n' "${shots[@]}" >&2
    fi
    echo "work folder: ${work:-?}" >&2
    exit 1
}

for tool in Xvfb xdotool import python3 cmp; do
    command -v "$tool" >/dev/null 2>&1 \
        || fail "'$tool' is not installed (bash scripts/deps.sh installs what the tests need)"
done
[[ -x "$nyxor_built" ]] || fail "no window executable at $nyxor_built"
[[ -x "$nyxpack" ]] || fail "no nyxpack at $nyxpack"
bin_dir="$(dirname "$nyxor_built")"
[[ -f "$bin_dir/Resource.nyx" ]] || fail "no demo skin at $bin_dir/Resource.nyx"

# ---------------------------------------------------------------------------------------------
# The work folder
if [[ $# -eq 4 ]]; then
    work="$4"
    # Only a folder this script laid out before is emptied.
    if [[ -d "$work" && -n "$(ls -A "$work")" && ! -e "$work/.window_e2e" ]]; then
        fail "$work is not empty and not a work folder of this test; give another one"
    fi
    rm -rf "$work"
    mkdir -p "$work"
    work="$(cd "$work" && pwd -P)"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/nyxor-e2e.XXXXXX")"
    work="$(cd "$work" && pwd -P)"
fi
mkdir -p "$work/shots" "$work/logs"
touch "$work/.window_e2e"
log "work folder: $work"

# The application folder: the window with the demo skin and a configuration of our own, so the
# switches this run depends on are set whatever the demo's values are.
app="$work/app"
# shellcheck source=tests/support/program_folder.sh
source "$source_dir/tests/support/program_folder.sh"
copy_program_folder "$bin_dir" "$app"
config="$work/config.json"
python3 - "$source_dir/demo/config.json" "$config" <<'PY'
import json, sys
cfg = json.load(open(sys.argv[1], encoding="utf-8"))
cfg.setdefault("general", {}).update(
    {"EnableBackup": True, "checkSteam": True, "trueFile_falseFolder": True})
# Playing a game found through Steam opens this address; the fake xdg-open below notes it.
cfg.setdefault("constants", {})["RunSteamGame"] = "steam://rungameid/424242"
json.dump(cfg, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=2)
PY
"$nyxpack" seal --magic NYX2 "$config" "$app/config.nyx" >/dev/null \
    || fail "nyxpack seal could not seal the configuration"

window_title="$(constant WindowTitle)"
game_exe_name="$(constant GameExecutable)"
game_folder_name="$(constant FolderGame)"
data_name="$(constant FolderData)"
manifest_rel="$(constant PatchManifestFile)"
backup_rel="$(constant PatchBackupDir)"

# ---------------------------------------------------------------------------------------------
# The fake Steam, the game and the patch
home="$work/home"
library="$work/SteamLibrary"
steam_root="$home/.local/share/Steam"
game="$library/steamapps/common/$game_folder_name"
pristine="$work/pristine"
patch="$work/patch"
carrier="$work/carrier.bin"
launched="$work/game-was-started"

mkdir -p "$steam_root/steamapps" "$game/$data_name/Text" "$game/$data_name/Maps" \
    "$game/$data_name/Saves"
cat >"$steam_root/steamapps/libraryfolders.vdf" <<VDF
"libraryfolders"
{
	"0"
	{
		"path"		"$steam_root"
		"label"		""
	}
	"1"
	{
		"path"		"$library"
		"label"		""
		"apps"
		{
			"424242"		"1048576"
		}
	}
}
VDF

# Starting the game, directly or through Steam's address, only leaves a mark: the run fails
# if answering "Không" started it.
printf '#!/bin/sh\necho "%s" >>"%s"\n' "$game_exe_name" "$launched" >"$game/$game_exe_name"
chmod +x "$game/$game_exe_name"
fake_bin="$work/fake-bin"
mkdir -p "$fake_bin"
printf '#!/bin/sh\necho "xdg-open $*" >>"%s"\n' "$launched" >"$fake_bin/xdg-open"
chmod +x "$fake_bin/xdg-open"
printf 'Lantern of the Drowned Moon\n' >"$game/readme.txt"
printf '[video]\nwidth=1280\n' >"$game/$data_name/settings.ini"
printf 'Start\nContinue\nQuit\n' >"$game/$data_name/Text/menu.txt"
printf 'The moon sinks below the harbour.\n' >"$game/$data_name/Text/dialogue_ch01.txt"
printf 'id,name\n1,Lantern\n' >"$game/$data_name/Text/items.csv"
printf 'Thanks for playing.\n' >"$game/$data_name/Text/credits.txt"
printf '{"slot": 1}\n' >"$game/$data_name/Saves/slot1.json"
head -c 300000 /dev/urandom >"$game/$data_name/Maps/harbor.map"
cp -a "$game" "$pristine"

mkdir -p "$patch/$data_name/Text" "$patch/$data_name/Maps" "$patch/$data_name/Fonts/vi"
printf 'Bắt đầu\nTiếp tục\nThoát\n' >"$patch/$data_name/Text/menu.txt"
printf 'Mặt trăng chìm xuống dưới bến cảng.\n' >"$patch/$data_name/Text/dialogue_ch01.txt"
printf 'id,name\n1,Đèn lồng\n' >"$patch/$data_name/Text/items.csv"
printf 'lantern = đèn lồng\n' >"$patch/$data_name/Text/glossary.txt"
head -c 2500000 /dev/urandom >"$patch/$data_name/Maps/harbor.map"
head -c 70000 /dev/urandom >"$patch/$data_name/Fonts/vi/glyphs.bin"
printf 'Bản Việt hóa 1.0\n' >"$patch/ViệtHóa_ĐọcTôi.txt"
printf 'carrier of the Nyxor window test\n' >"$work/carrier-stub.txt"
"$nyxpack" pack "$patch" --config "$config" -o "$carrier" --carrier "$work/carrier-stub.txt" \
    >"$work/logs/pack.log" 2>&1 || { cat "$work/logs/pack.log" >&2; fail "nyxpack pack failed"; }

# Files that overwrite a game file, and files that are new to the game.
overwritten=()
added=()
while IFS= read -r f; do
    if [[ -f "$pristine/$f" ]]; then overwritten+=("$f"); else added+=("$f"); fi
done < <(files_of "$patch")
[[ ${#overwritten[@]} -gt 0 && ${#added[@]} -gt 0 ]] || fail "the patch must both overwrite and add"

# ---------------------------------------------------------------------------------------------
# The virtual display
start_virtual_display "$work" "$wait_seconds" || fail "Xvfb did not start"
log "virtual display $DISPLAY (1400x900)"

runtime_dir="$work/runtime"
mkdir -p "$runtime_dir"
chmod 700 "$runtime_dir"

start_nyxor() {
    nyxor_log="$work/logs/nyxor-$1.log"
    # A plain session: no desktop's theme decides the dialogs' button order.
    env -i PATH="$fake_bin:$PATH" HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime_dir" \
        LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb \
        "$app/nyxor" "$carrier" >"$nyxor_log" 2>&1 &
    nyxor_pid=$!
    log "nyxor started (pid $nyxor_pid): $1"
}

# Fails, with the exit status, when the window's process has gone while waiting for $1.
check_alive() {
    kill -0 "$nyxor_pid" 2>/dev/null && return 0
    local rc=0
    wait "$nyxor_pid" || rc=$?
    nyxor_pid=''
    fail "nyxor exited (status $rc) while waiting for $1"
}

# Looks for a visible window of the running nyxor titled exactly $1; sets found_id.
found_id=''
find_window() {
    local regex id
    found_id=''
    regex="$(regex_of "$1")"
    for id in $(xdotool search --onlyvisible --name "$regex" 2>/dev/null || true); do
        if [[ "$(xdotool getwindowpid "$id" 2>/dev/null || true)" == "$nyxor_pid" ]]; then
            found_id="$id"
            return 0
        fi
    done
    return 1
}

wait_exit() {
    local what="$1" rc
    local deadline=$((SECONDS + wait_seconds))
    while ((SECONDS < deadline)); do
        if ! kill -0 "$nyxor_pid" 2>/dev/null; then
            rc=0
            wait "$nyxor_pid" || rc=$?
            nyxor_pid=''
            [[ $rc -eq 0 ]] || fail "nyxor exited with status $rc after $what"
            log "nyxor exited (status 0)"
            return 0
        fi
        sleep 0.2
    done
    fail "nyxor still running ${wait_seconds}s after $what"
}

# Clicks the widget until the window titled $3 opens, as a person clicks again a button that
# was not ready yet (the game search runs just after the window shows); sets found_id.
click_for_window() {
    local id="$1" widget="$2" title="$3" what="$4" tries=0
    local deadline=$((SECONDS + wait_seconds))
    while ((SECONDS < deadline)); do
        tries=$((tries + 1))
        click_widget "$id" "$widget"
        local again=$((SECONDS + 5))
        while ((SECONDS < again)); do
            check_alive "$what"
            find_window "$title" && return 0
            sleep 0.2
        done
        shot "no-$widget-answer-$tries"
        local other name
        for other in $(xdotool search --onlyvisible --pid "$nyxor_pid" 2>/dev/null || true); do
            [[ "$other" == "$id" ]] && continue
            name="$(xdotool getwindowname "$other" 2>/dev/null || true)"
            [[ -n "$name" ]] || continue # a tooltip, say
            fail "instead of the $what, a window titled '$name' opened after clicking $widget"
        done
        log "no $what 5s after clicking $widget; clicking again"
    done
    fail "no $what (a window titled '$title') within ${wait_seconds}s of clicking $widget"
}

# Presses a key in a dialog: the pointer rests over it and it has the keyboard focus.
press_in() {
    local id="$1" key="$2"
    window_geometry "$id"
    pointer_to "$((win_x + win_w / 2))" "$((win_y + 10))"
    timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 0.3
    log "press $key in window $id"
    xdotool key --clearmodifiers "$key"
}

# Waits for the window to open and settle: found by its title, then a pause for the start-up
# search of the Steam library. Sets main_id.
main_id=''
open_main_window() {
    wait_window "$window_title" "main window"
    main_id="$found_id"
    window_geometry "$main_id"
    log "main window $main_id at $win_x,$win_y size ${win_w}x$win_h"
    [[ "$win_w" -eq 1070 && "$win_h" -eq 626 ]] \
        || fail "the main window is ${win_w}x$win_h, expected 1070x626"
    sleep 1.5
}

# ---------------------------------------------------------------------------------------------
# Fails unless two grabs of the window's area $2 ("WxH+X+Y" in window coordinates), $3 seconds
# apart, differ: the animated background is moving.
check_animates() {
    local id="$1" area="$2" pause="$3" w h x y a b changed
    window_geometry "$id"
    IFS='x+' read -r w h x y <<<"$area"
    a="$work/logs/anim-a.png" b="$work/logs/anim-b.png"
    import -window root -crop "${w}x${h}+$((win_x + x))+$((win_y + y))" "$a" >/dev/null 2>&1
    sleep "$pause"
    import -window root -crop "${w}x${h}+$((win_x + x))+$((win_y + y))" "$b" >/dev/null 2>&1
    changed="$(compare -metric AE "$a" "$b" null: 2>&1 || true)"
    changed="${changed%% *}"
    log "background: $changed pixels changed in ${pause}s"
    [[ "$changed" =~ ^[0-9.e+]+$ ]] && awk -v c="$changed" 'BEGIN { exit !(c > 1000) }' \
        || fail "the background did not animate ($changed pixels changed in ${pause}s)"
}

# First run: install
start_nyxor install
open_main_window
shot "install-window"
check_animates "$main_id" "400x200+300+250" 0.5

click_for_window "$main_id" InstallButton "Hoàn tất!" "completion box"
done_id="$found_id"
log "completion box $done_id"
sleep 0.5
shot "install-complete-box"

# Escape answers with the box's one "no" button, "Không".
press_in "$done_id" Escape
wait_exit "answering the completion box"
shot "install-closed"

sleep 0.5 # a game started on the way out has had time to leave its mark
[[ ! -e "$launched" ]] || fail "answering 'Không' started the game: $(cat "$launched")"
for f in "${overwritten[@]}" "${added[@]}"; do
    [[ -f "$game/$f" ]] || fail "after the install $f is missing from the game folder"
    cmp -s "$patch/$f" "$game/$f" || fail "after the install $f differs from the patch"
done
[[ -s "$game/$manifest_rel" ]] || fail "no manifest at $manifest_rel"
# Every patched file is named in the manifest (as a string somewhere in it, relative or not).
unnamed="$(python3 - "$game/$manifest_rel" "${overwritten[@]}" "${added[@]}" <<'PY'
import json, sys
try:
    manifest = json.load(open(sys.argv[1], encoding="utf-8"))
except ValueError as e:
    print("(the manifest is not JSON: %s)" % e)
    sys.exit(0)
strings = []
def walk(v):
    if isinstance(v, str):
        strings.append(v.replace("\\", "/"))
    elif isinstance(v, dict):
        for k, x in v.items():
            walk(k)
            walk(x)
    elif isinstance(v, list):
        for x in v:
            walk(x)
walk(manifest)
for f in sys.argv[2:]:
    rel = f[2:] if f.startswith("./") else f
    if not any(s == rel or s.endswith("/" + rel) for s in strings):
        print(rel)
PY
)"
[[ -z "$unnamed" ]] || fail "the manifest $manifest_rel does not name: $unnamed"
for f in "${overwritten[@]}"; do
    [[ -f "$game/$backup_rel/$f" ]] || fail "no backup of $f under $backup_rel"
    cmp -s "$pristine/$f" "$game/$backup_rel/$f" || fail "the backup of $f is not the original"
done
# Nothing else of the game was touched.
while IFS= read -r f; do
    [[ -f "$patch/$f" ]] && continue
    cmp -s "$pristine/$f" "$game/$f" || fail "the install changed $f, which the patch does not hold"
done < <(files_of "$pristine")
log "install checked: ${#overwritten[@]} files replaced (backed up), ${#added[@]} added, manifest present"

# ---------------------------------------------------------------------------------------------
# Second run: uninstall
start_nyxor uninstall
open_main_window
shot "uninstall-window"

click_for_window "$main_id" UninstallButton "Gỡ Việt hóa?" "uninstall confirmation"
confirm_id="$found_id"
log "confirmation box $confirm_id"
sleep 0.5
shot "uninstall-confirm-box"
# Tab from the default button would be a guess about the order; Enter takes the default, "Chắc".
press_in "$confirm_id" Return
wait_window_gone "$confirm_id" "Gỡ Việt hóa?" "the uninstall confirmation"

wait_window "Đã gỡ Việt hóa" "uninstall done box"
uninstalled_id="$found_id"
log "done box $uninstalled_id"
sleep 0.5
shot "uninstall-done-box"
press_in "$uninstalled_id" Return
wait_window_gone "$uninstalled_id" "Đã gỡ Việt hóa" "the uninstall done box"
sleep 0.5
shot "uninstall-after"

click_widget "$main_id" CloseButton
# The farewell: the title is erased, the goodbye typed, then music and window fade out.
close_clicked=$SECONDS
sleep 0.5
check_alive "the farewell"
shot "farewell"
wait_exit "clicking the close button"
((SECONDS - close_clicked >= 2)) || fail "the window closed without its farewell fade"

# The game folder is its pristine self: the same files byte for byte, nothing added, and any
# folder left behind is empty (one that held only a folder may stay).
pristine_files="$(files_of "$pristine")"
game_files="$(files_of "$game")"
if [[ "$pristine_files" != "$game_files" ]]; then
    diff <(echo "$pristine_files") <(echo "$game_files") >&2 || true
    fail "after the uninstall the game folder's files are not the pristine ones (diff above)"
fi
while IFS= read -r f; do
    cmp -s "$pristine/$f" "$game/$f" || fail "after the uninstall $f is not the original"
done <<<"$pristine_files"
while IFS= read -r d; do
    [[ -d "$pristine/$d" ]] && continue
    [[ -z "$(find "$game/$d" -not -type d -print -quit)" ]] \
        || fail "after the uninstall the folder $d still holds something"
    log "left empty by the uninstall: ${d#./}/"
done < <(cd "$game" && find . -mindepth 1 -type d | LC_ALL=C sort)
[[ ! -e "$game/$manifest_rel" ]] || fail "the manifest is still there after the uninstall"
[[ ! -e "$launched" ]] || fail "the game was started"
log "uninstall checked: $(wc -l <<<"$pristine_files") game files back byte for byte"

shot "end"
log "screenshots: $work/shots/"
echo "window_e2e: passed in $((SECONDS - started_at))s"
