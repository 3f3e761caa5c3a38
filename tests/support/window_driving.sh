# Sourced by the window's end-to-end scripts (Linux and Wine): waiting for the program's
# windows, screenshots, and moving the pointer and clicking as a person would, with xdotool.
# The script defines log, fail, check_alive and find_window, and sets work, source_dir, config,
# wait_seconds and nyxor_pid before calling these.

stop_pid() {
    local pid="$1"
    [[ -n "$pid" ]] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

shot() {
    [[ -n "${DISPLAY:-}" && -d "${work:-}/shots" ]] || return 0
    shot_count=$((shot_count + 1))
    local file
    file="$(printf '%s/shots/%02d-%s.png' "$work" "$shot_count" "$1")"
    if import -window root "$file" >/dev/null 2>&1; then
        shots+=("$file")
    fi
}

constant() {
    python3 -c 'import json, sys
print(json.load(open(sys.argv[1], encoding="utf-8"))["constants"][sys.argv[2]])' "$config" "$1"
}

# Files of a folder, relative, one a line.
files_of() { (cd "$1" && find . -type f | LC_ALL=C sort); }

# The extended regular expression that matches exactly the text given (for xdotool's --name).
regex_of() {
    python3 -c 'import sys
s = sys.argv[1]
print("^" + "".join("\\" + c if c in "\\.^$|?*+()[]{}" else c for c in s) + "$")' "$1"
}

# Waits for that window; sets found_id.
wait_window() {
    local title="$1" what="$2"
    local deadline=$((SECONDS + wait_seconds))
    while ((SECONDS < deadline)); do
        check_alive "$what"
        find_window "$title" && return 0
        sleep 0.2
    done
    fail "no $what (a window titled '$title') within ${wait_seconds}s"
}

# Waits until the window titled $2 with id $1 is no longer shown: two looks in a row must miss
# it, as one search can come back empty while another window comes or goes.
wait_window_gone() {
    local id="$1" title="$2" what="$3" misses=0
    local deadline=$((SECONDS + wait_seconds))
    while ((SECONDS < deadline)); do
        if find_window "$title" && [[ "$found_id" == "$id" ]]; then
            misses=0
        else
            misses=$((misses + 1))
            ((misses < 2)) || return 0
        fi
        sleep 0.2
    done
    fail "$what still open ${wait_seconds}s after it was answered"
}

# Sets win_x win_y win_w win_h from the window's place on the screen.
window_geometry() {
    local id="$1" line
    win_x='' win_y='' win_w='' win_h=''
    while IFS= read -r line; do
        case "$line" in
            X=*) win_x="${line#X=}" ;;
            Y=*) win_y="${line#Y=}" ;;
            WIDTH=*) win_w="${line#WIDTH=}" ;;
            HEIGHT=*) win_h="${line#HEIGHT=}" ;;
        esac
    done < <(xdotool getwindowgeometry --shell "$id")
    [[ -n "$win_x" && -n "$win_y" ]] || fail "no geometry for window $id"
}

# Moves the pointer to x y. xdotool's --sync waits for the pointer to move, for many seconds
# when it is there already, so it is only asked for when the pointer is elsewhere.
pointer_to() {
    local x="$1" y="$2" line px='' py=''
    while IFS= read -r line; do
        case "$line" in
            X=*) px="${line#X=}" ;;
            Y=*) py="${line#Y=}" ;;
        esac
    done < <(xdotool getmouselocation --shell 2>/dev/null || true)
    [[ "$px" == "$x" && "$py" == "$y" ]] && return 0
    timeout 10 xdotool mousemove --sync "$x" "$y" || fail "the pointer did not move to $x,$y"
}

# Moves the mouse onto the widget's centre, rests there as a person would, and clicks.
click_widget() {
    local id="$1" widget="$2" cx cy
    window_geometry "$id"
    read -r cx cy < <(widget_centre "$source_dir" "$config" "$widget") || fail "no place for $widget"
    log "click $widget at ($((win_x + cx)), $((win_y + cy))) on the screen"
    pointer_to "$((win_x + cx))" "$((win_y + cy))"
    sleep 0.4
    xdotool click 1
}
