#!/usr/bin/env bash
# The Windows window end to end: the shipped nyxor.exe under Wine on a virtual X display of its
# own, driven with xdotool as a player would drive it.
#
# Usage: bash window_e2e_wine.sh RELEASE_DIR SOURCE_DIR [WORK_DIR]
#   RELEASE_DIR  the laid-out Windows release (nyxor.exe, nyxpack.exe, DLLs, plugins, demo skin)
#   SOURCE_DIR   the repository (demo/config.json and src/gui/ui/MainWindow.ui are read)
#   WORK_DIR     folder to lay everything out in, recreated each run (default: a new temporary
#                one); it keeps the screenshots and the programs' output for a look afterwards
#
# Steam is a folder of the work folder named by SteamPath in the registry of a Wine prefix of
# this test's own, made afresh each run (tests that write the same
# value run beside this one). Its library holds the game.
#  1. nyxor.exe CARRIER EXTRA: only the first argument is the carrier. The game is found, a click
#     on Install installs, the completion box is answered "Không"; the patched files, backups
#     and manifest are checked.
#  2. nyxor.exe without an argument (its own file carries no package): a click on "Gỡ Việt Hóa",
#     the boxes answered, the close button; the game folder is back byte for byte.
#  3. and 4. The same with the self-carrying installer "Cài Việt hóa.exe" (nyxpack.exe pack
#     --carrier nyxor.exe), started without an argument.
#  0. The demo's skin with a configuration whose only switch turns the background off: the
#     window opens, and closes when asked.
#  5. A damaged config.nyx and a missing Resource.nyx: the error box, answered, and exit code 1.
#
# Environment: E2E_TIMEOUT (seconds for each wait, default 60), NYXOR_WINE (the wine64 loader).
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: $0 RELEASE_DIR SOURCE_DIR [WORK_DIR]" >&2
    exit 2
fi

release="$(cd "$1" && pwd -P)"
source_dir="$(cd "$2" && pwd -P)"
# shellcheck source=tests/support/window_driving.sh
source "$source_dir/tests/support/window_driving.sh"
wait_seconds="${E2E_TIMEOUT:-60}"
WINE="${NYXOR_WINE:-/usr/lib/wine/wine64}"
# Only this script's display and prefix.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_PLUGIN_PATH WINEPATH
started_at=$SECONDS

log() { printf '[wine-e2e %3ds] %s\n' "$((SECONDS - started_at))" "$*"; }

xvfb_pid=''
nyxor_pid=''
shots=()
nyxor_log=''

cleanup() {
    stop_pid "$nyxor_pid"
    nyxor_pid=''
    if [[ -n "${WINEPREFIX:-}" ]]; then
        "$(dirname "$WINE")/wineserver" -k >/dev/null 2>&1 || true
    fi
    stop_pid "$xvfb_pid"
    xvfb_pid=''
}
trap cleanup EXIT
trap 'exit 130' INT TERM

shot_count=0

fail() {
    echo "window_e2e_wine: FAILED: $*" >&2
    shot "failure" || true
    if [[ -n "$nyxor_log" && -s "$nyxor_log" ]]; then
        echo "--- last lines of the program's output ($nyxor_log) ---" >&2
        tail -n 30 "$nyxor_log" >&2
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
        || fail "'$tool' is not installed (bash scripts/deps.sh --windows installs what it needs)"
done
[[ -x "$WINE" ]] || fail "no Wine at $WINE"
for f in nyxor.exe nyxpack.exe Resource.nyx platforms/qwindows.dll; do
    [[ -f "$release/$f" ]] || fail "the release $release has no $f (build the windows_release target)"
done

# ---------------------------------------------------------------------------------------------
# The work folder
if [[ $# -eq 3 ]]; then
    work="$3"
    if [[ -d "$work" && -n "$(ls -A "$work")" && ! -e "$work/.window_e2e_wine" ]]; then
        fail "$work is not empty and not a work folder of this test; give another one"
    fi
    rm -rf "$work"
    mkdir -p "$work"
    work="$(cd "$work" && pwd -P)"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/nyxor-wine-e2e.XXXXXX")"
    work="$(cd "$work" && pwd -P)"
fi
mkdir -p "$work/shots" "$work/logs"
touch "$work/.window_e2e_wine"
log "work folder: $work"

# shellcheck source=tests/support/program_folder.sh
source "$source_dir/tests/support/program_folder.sh"

# A Windows path for a path of this machine: Wine's Z: drive is the root.
winpath() { printf 'Z:%s\n' "${1//\//\\}"; }

# ---------------------------------------------------------------------------------------------
# Wine: a prefix of this test's own, and the display
export WINEPREFIX="$work/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Made afresh (a few seconds), not copied from the build's: the other tests change that one
# while this runs (their temporary folders come and go, the server rewrites the registry).

start_virtual_display "$work" 30 || fail "Xvfb did not start"
log "virtual display $DISPLAY (1400x900)"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    log "making the Wine prefix"
    "$WINE" wineboot -i >"$work/logs/wineboot.log" 2>&1 || true
fi
"$(dirname "$WINE")/wineserver" -p >/dev/null 2>&1 || true

# ---------------------------------------------------------------------------------------------
# The program folder: the release with a configuration of our own
app="$work/app"
cp -a "$release" "$app"
rm -f "$app/config.nyx"
config="$work/config.json"
python3 - "$source_dir/demo/config.json" "$config" <<'PY'
import json, sys
cfg = json.load(open(sys.argv[1], encoding="utf-8"))
cfg.setdefault("general", {}).update(
    {"EnableBackup": True, "checkSteam": True, "trueFile_falseFolder": True})
json.dump(cfg, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=2)
PY
nyxpack() { "$WINE" "$app/nyxpack.exe" "$@"; }
nyxpack seal --magic NYX2 "$config" "$app/config.nyx" >"$work/logs/seal.log" 2>&1 \
    || { cat "$work/logs/seal.log" >&2; fail "nyxpack.exe seal could not seal the configuration"; }

window_title="$(constant WindowTitle)"
game_exe_name="$(constant GameExecutable)"
game_folder_name="$(constant FolderGame)"
data_name="$(constant FolderData)"
manifest_rel="$(constant PatchManifestFile)"
backup_rel="$(constant PatchBackupDir)"

# ---------------------------------------------------------------------------------------------
# Steam, the game and the patch
steam="$work/Steam"
library="$work/SteamLibrary"
game="$library/steamapps/common/$game_folder_name"
pristine="$work/pristine"
patch="$work/patch"
carrier="$work/carrier.bin"

mkdir -p "$steam/steamapps" "$game/$data_name/Text" "$game/$data_name/Maps" \
    "$game/$data_name/Saves"
# Steam writes the library paths with doubled backslashes.
steam_vdf="$(winpath "$steam")"
library_vdf="$(winpath "$library")"
cat >"$steam/steamapps/libraryfolders.vdf" <<VDF
"libraryfolders"
{
	"0"
	{
		"path"		"${steam_vdf//\\/\\\\}"
		"label"		""
	}
	"1"
	{
		"path"		"${library_vdf//\\/\\\\}"
		"label"		""
		"apps"
		{
			"424242"		"1048576"
		}
	}
}
VDF
"$WINE" reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d "$(winpath "$steam")" /f \
    >"$work/logs/reg.log" 2>&1 || { cat "$work/logs/reg.log" >&2; fail "reg add SteamPath failed"; }

# The game's executable is never started here: the completion box is answered "Không".
printf 'MZ not really a game\n' >"$game/$game_exe_name"
printf 'Lantern of the Drowned Moon\n' >"$game/readme.txt"
printf '[video]\r\nwidth=1280\r\n' >"$game/$data_name/settings.ini"
printf 'Start\nContinue\nQuit\n' >"$game/$data_name/Text/menu.txt"
printf 'The moon sinks below the harbour.\n' >"$game/$data_name/Text/dialogue_ch01.txt"
printf 'id,name\n1,Lantern\n' >"$game/$data_name/Text/items.csv"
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
printf 'carrier of the Nyxor Wine window test\n' >"$work/carrier-stub.txt"
nyxpack pack "$patch" --config "$config" -o "$carrier" --carrier "$work/carrier-stub.txt" \
    >"$work/logs/pack.log" 2>&1 || { cat "$work/logs/pack.log" >&2; fail "nyxpack.exe pack failed"; }
# The self-carrying installer: the program itself with the package appended.
installer_name="Cài Việt hóa.exe"
installer="$app/$installer_name"
nyxpack pack "$patch" --config "$config" -o "$installer" --carrier "$app/nyxor.exe" \
    >"$work/logs/pack-installer.log" 2>&1 \
    || { cat "$work/logs/pack-installer.log" >&2; fail "nyxpack.exe pack --carrier nyxor.exe failed"; }

overwritten=()
added=()
while IFS= read -r f; do
    if [[ -f "$pristine/$f" ]]; then overwritten+=("$f"); else added+=("$f"); fi
done < <(files_of "$patch")
[[ ${#overwritten[@]} -gt 0 && ${#added[@]} -gt 0 ]] || fail "the patch must both overwrite and add"

# start_program NAME EXE [ARGS...]: EXE is a file of the program folder.
start_program() {
    local name="$1" exe="$2"
    shift 2
    nyxor_log="$work/logs/$name.log"
    (cd "$app" && exec "$WINE" "$app/$exe" "$@") >"$nyxor_log" 2>&1 &
    nyxor_pid=$!
    log "$exe started (pid $nyxor_pid): $name"
}

check_alive() {
    kill -0 "$nyxor_pid" 2>/dev/null && return 0
    local rc=0
    wait "$nyxor_pid" || rc=$?
    nyxor_pid=''
    fail "the program exited (status $rc) while waiting for $1"
}

# A visible window titled exactly $1 (the display is this test's own); sets found_id.
found_id=''
find_window() {
    local id
    found_id=''
    for id in $(xdotool search --onlyvisible --name "$(regex_of "$1")" 2>/dev/null || true); do
        found_id="$id"
        return 0
    done
    return 1
}

# wait_exit WHAT [STATUS]: the program ends with STATUS (default 0).
wait_exit() {
    local what="$1" expected="${2:-0}" rc
    local deadline=$((SECONDS + wait_seconds))
    while ((SECONDS < deadline)); do
        if ! kill -0 "$nyxor_pid" 2>/dev/null; then
            rc=0
            wait "$nyxor_pid" || rc=$?
            nyxor_pid=''
            [[ $rc -eq $expected ]] || fail "the program exited with status $rc after $what, expected $expected"
            log "the program exited (status $rc)"
            return 0
        fi
        sleep 0.2
    done
    fail "the program still running ${wait_seconds}s after $what"
}

# Clicks the widget until the window titled $3 opens (the game search runs just after the
# window shows); sets found_id.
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
        log "no $what 5s after clicking $widget; clicking again"
    done
    fail "no $what (a window titled '$title') within ${wait_seconds}s of clicking $widget"
}

press_in() {
    local id="$1" key="$2"
    window_geometry "$id"
    pointer_to "$((win_x + win_w / 2))" "$((win_y + 10))"
    timeout 10 xdotool windowactivate --sync "$id" >/dev/null 2>&1 \
        || timeout 10 xdotool windowfocus --sync "$id" >/dev/null 2>&1 || true
    sleep 0.3
    log "press $key in window $id"
    xdotool key --clearmodifiers "$key"
}

main_id=''
open_main_window() {
    wait_window "$window_title" "main window"
    main_id="$found_id"
    window_geometry "$main_id"
    log "main window $main_id at $win_x,$win_y size ${win_w}x$win_h"
    [[ "$win_w" -eq 1070 && "$win_h" -eq 626 ]] \
        || fail "the main window is ${win_w}x$win_h, expected 1070x626"
    sleep 2
}

# ---------------------------------------------------------------------------------------------
# One install through the window and its checks, one uninstall and its checks.
install_run() {
    local name="$1"
    shift
    start_program "$name" "$@"
    open_main_window
    shot "$name-window"
    click_for_window "$main_id" InstallButton "Hoàn tất!" "completion box"
    local done_id="$found_id"
    log "completion box $done_id"
    sleep 0.5
    shot "$name-complete-box"
    # Escape answers with the box's one "no" button, "Không".
    press_in "$done_id" Escape
    wait_exit "answering the completion box"

    local f
    for f in "${overwritten[@]}" "${added[@]}"; do
        [[ -f "$game/$f" ]] || fail "$name: after the install $f is missing from the game folder"
        cmp -s "$patch/$f" "$game/$f" || fail "$name: after the install $f differs from the patch"
    done
    [[ -s "$game/$manifest_rel" ]] || fail "$name: no manifest at $manifest_rel"
    for f in "${overwritten[@]}"; do
        cmp -s "$pristine/$f" "$game/$backup_rel/$f" \
            || fail "$name: the backup of $f under $backup_rel is missing or not the original"
    done
    while IFS= read -r f; do
        [[ -f "$patch/$f" ]] && continue
        cmp -s "$pristine/$f" "$game/$f" || fail "$name: the install changed $f, not in the patch"
    done < <(files_of "$pristine")
    log "$name: ${#overwritten[@]} files replaced (backed up), ${#added[@]} added, manifest present"
}

uninstall_run() {
    local name="$1"
    shift
    start_program "$name" "$@"
    open_main_window
    shot "$name-window"
    click_for_window "$main_id" UninstallButton "Gỡ Việt hóa?" "uninstall confirmation"
    local confirm_id="$found_id"
    sleep 0.5
    shot "$name-confirm-box"
    # Enter takes the default button, "Chắc".
    press_in "$confirm_id" Return
    wait_window_gone "$confirm_id" "Gỡ Việt hóa?" "the uninstall confirmation"
    wait_window "Đã gỡ Việt hóa" "uninstall done box"
    local uninstalled_id="$found_id"
    sleep 0.5
    shot "$name-done-box"
    press_in "$uninstalled_id" Return
    wait_window_gone "$uninstalled_id" "Đã gỡ Việt hóa" "the uninstall done box"
    sleep 0.5
    click_widget "$main_id" CloseButton
    local close_clicked=$SECONDS
    wait_exit "clicking the close button"
    ((SECONDS - close_clicked >= 2)) || fail "$name: the window closed without its farewell fade"

    local pristine_files game_files f
    pristine_files="$(files_of "$pristine")"
    game_files="$(files_of "$game")"
    if [[ "$pristine_files" != "$game_files" ]]; then
        diff <(echo "$pristine_files") <(echo "$game_files") >&2 || true
        fail "$name: after the uninstall the game folder's files are not the pristine ones"
    fi
    while IFS= read -r f; do
        cmp -s "$pristine/$f" "$game/$f" || fail "$name: after the uninstall $f is not the original"
    done <<<"$pristine_files"
    [[ ! -e "$game/$manifest_rel" ]] || fail "$name: the manifest is still there"
    log "$name: $(wc -l <<<"$pristine_files") game files back byte for byte"
}

# A start-up that fails: its box titled "Lỗi", no main window, the box answered, exit code 1.
failed_start() {
    local name="$1" folder="$2"
    nyxor_log="$work/logs/$name.log"
    (cd "$folder" && exec "$WINE" "$folder/nyxor.exe" "$carrier") >"$nyxor_log" 2>&1 &
    nyxor_pid=$!
    log "nyxor.exe started (pid $nyxor_pid): $name"
    wait_window "Lỗi" "error box"
    local box_id="$found_id"
    shot "$name-box"
    ! find_window "$window_title" || fail "$name: the main window opened"
    press_in "$box_id" Return
    wait_exit "answering the error box" 1
}

# The demo's skin with a configuration of one switch: the background animation off. The window
# opens (it once crashed at start before it showed) and closes when asked, with exit code 0.
minimal="$work/app-minimal"
cp -a "$app" "$minimal"
printf '{"general": {"enable_Video_AudioBGM": false}}\n' >"$work/minimal.json"
nyxpack seal --magic NYX2 "$work/minimal.json" "$minimal/config.nyx" >"$work/logs/seal-minimal.log" 2>&1 \
    || fail "nyxpack.exe seal could not seal the minimal configuration"
nyxor_log="$work/logs/minimal.log"
(cd "$minimal" && exec "$WINE" "$minimal/nyxor.exe") >"$nyxor_log" 2>&1 &
nyxor_pid=$!
log "nyxor.exe started (pid $nyxor_pid): minimal configuration"
wait_window "Nyxor" "main window of the minimal configuration"
minimal_id="$found_id"
sleep 2
check_alive "the minimal configuration's window to settle"
shot "minimal-window"
press_in "$minimal_id" alt+F4
wait_exit "asking the minimal configuration's window to close"

install_run install nyxor.exe "$carrier" "$work/carrier-stub.txt"
uninstall_run uninstall nyxor.exe
install_run installer-install "$installer_name"
uninstall_run installer-uninstall "$installer_name"

damaged="$work/app-damaged"
cp -a "$app" "$damaged"
head -c 200 /dev/urandom >>"$damaged/config.nyx"
printf 'NYX2' | dd of="$damaged/config.nyx" bs=1 seek=0 conv=notrunc status=none
dd if=/dev/urandom of="$damaged/config.nyx" bs=1 seek=4 count=64 conv=notrunc status=none
failed_start damaged-config "$damaged"
missing="$work/app-missing"
cp -a "$app" "$missing"
rm "$missing/Resource.nyx"
failed_start missing-resource "$missing"

shot "end"
echo "window_e2e_wine: passed in $((SECONDS - started_at))s"
