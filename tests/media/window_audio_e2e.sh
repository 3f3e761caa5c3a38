#!/usr/bin/env bash
# The window's music and button sounds through the real audio stack, as a player hears them.
#
# Usage: bash window_audio_e2e.sh NYXOR NYXPACK SOURCE_DIR [WORK_DIR]
#   NYXOR       the built window; Resource.nyx and sfx/ are taken from its folder
#   NYXPACK     the built packer, used to seal the configuration
#   SOURCE_DIR  the repository (demo/config.json and src/gui/ui/MainWindow.ui are read)
#   WORK_DIR    folder to lay everything out in, recreated each run (default: a new temporary one)
#
# A PulseAudio server of this script's own, with a null sink as its only output, stands in for
# the sound card; its monitor is recorded. Under a virtual X display the window is shown: its
# music must be heard, hovering five buttons must open five more streams beside the music, the
# audio button must silence the music (while hover sounds are still heard) and bring it back,
# and closing the window must leave no stream behind. Exit status 77 (skipped) when this machine
# has no PulseAudio to play through.
set -euo pipefail

if [[ $# -lt 3 || $# -gt 4 ]]; then
    echo "usage: $0 NYXOR NYXPACK SOURCE_DIR [WORK_DIR]" >&2
    exit 2
fi
abspath() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd -P)" "$(basename "$1")"); }
nyxor_built="$(abspath "$1")"
nyxpack="$(abspath "$2")"
source_dir="$(cd "$3" && pwd -P)"
unset DISPLAY WAYLAND_DISPLAY PULSE_SERVER
started_at=$SECONDS
log() { printf '[audio %3ds] %s\n' "$((SECONDS - started_at))" "$*"; }

# Only processes this script started and has not yet waited for are ended on the way out.
rec_pid='' nyxor_pid='' xvfb_pid='' pulse_pid=''
cleanup() {
    local pid
    for pid in "$rec_pid" "$nyxor_pid" "$xvfb_pid" "$pulse_pid"; do
        [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$rec_pid" "$nyxor_pid" "$xvfb_pid" "$pulse_pid"; do
        [[ -n "$pid" ]] && wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "window_audio_e2e: FAILED: $*" >&2
    [[ -s "${work:-}/logs/nyxor.log" ]] && tail -n 20 "$work/logs/nyxor.log" >&2
    [[ -s "${work:-}/logs/pulse.log" ]] && tail -n 10 "$work/logs/pulse.log" >&2
    echo "work folder: ${work:-?}" >&2
    exit 1
}

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null 2>&1 || fail "'$tool' is not installed (bash scripts/deps.sh)"
done
for tool in pulseaudio pactl parec; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        # Not a failure of the window: this machine has no audio stack to play through.
        echo "window_audio_e2e: SKIPPED: no audio output ('$tool' is not installed;" \
            "bash scripts/deps.sh installs it)"
        exit 77
    fi
done
bin_dir="$(dirname "$nyxor_built")"
[[ -f "$bin_dir/Resource.nyx" && -f "$bin_dir/sfx/BGM.wav" ]] || fail "no demo skin in $bin_dir"

if [[ $# -eq 4 ]]; then
    work="$4"
    if [[ -d "$work" && -n "$(ls -A "$work")" && ! -e "$work/.window_audio_e2e" ]]; then
        fail "$work is not empty and not a work folder of this test"
    fi
    rm -rf "$work"
    mkdir -p "$work"
    work="$(cd "$work" && pwd -P)"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/nyxor-audio.XXXXXX")"
fi
mkdir -p "$work/logs" "$work/rec" "$work/pulse/run" "$work/home"
chmod 700 "$work/pulse/run"
touch "$work/.window_audio_e2e"
log "work folder: $work"

# ---------------------------------------------------------------------------------------------
# The sound server and what it hears
socket="$work/pulse/native"
HOME="$work/pulse" XDG_CONFIG_HOME="$work/pulse/config" XDG_RUNTIME_DIR="$work/pulse/run" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --disable-shm=yes --log-target=stderr \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
    -L "module-null-sink rate=44100 channels=2 sink_name=nyxor_null" >"$work/logs/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$socket"
for _ in $(seq 1 100); do
    pactl info 2>/dev/null | grep -q nyxor_null && break
    sleep 0.1
done
pactl info 2>/dev/null | grep -q nyxor_null || fail "the sound server did not come up"
log "sound server $PULSE_SERVER, null sink nyxor_null"

# Recording of the monitor into rec/NAME.raw: start_record NAME ... stop_record leaves
# "peak rms seconds" of what was heard in $heard.
rec_file=''
start_record() {
    rec_file="$work/rec/$1.raw"
    parec --device=nyxor_null.monitor --format=s16le --rate=44100 --channels=2 --raw \
        --latency-msec=10 >"$rec_file" &
    rec_pid=$!
}
stop_record() {
    kill "$rec_pid" 2>/dev/null || true
    wait "$rec_pid" 2>/dev/null || true
    rec_pid=''
    heard="$(python3 - "$rec_file" <<'PY'
import array, math, sys
data = open(sys.argv[1], "rb").read()
a = array.array("h")
a.frombytes(data[: len(data) // 2 * 2])
peak = max((abs(v) for v in a), default=0)
rms = math.sqrt(sum(v * v for v in a) / len(a)) if a else 0.0
print(peak, round(rms), round(len(a) / 2 / 44100, 2))
PY
)"
}
record() {
    start_record "$1"
    sleep "$2"
    stop_record
}
# "total corked" over the server's playing streams.
streams() {
    local text
    text="$(pactl list sink-inputs 2>/dev/null || true)"
    printf '%s %s\n' "$(grep -c 'Corked:' <<<"$text" || true)" "$(grep -c 'Corked: yes' <<<"$text" || true)"
}

# ---------------------------------------------------------------------------------------------
# The window with the demo skin, music on, no Steam search
app="$work/app"
# shellcheck source=tests/support/program_folder.sh
source "$source_dir/tests/support/program_folder.sh"
copy_program_folder "$bin_dir" "$app"
# Without the module the window would run silent and every check below fail for that reason.
[[ -f "$app/libnyxor_audio.so" ]] || fail "no sound module next to $nyxor_built"
config="$work/config.json"
python3 - "$source_dir/demo/config.json" "$config" <<'PY'
import json, sys
cfg = json.load(open(sys.argv[1], encoding="utf-8"))
cfg.setdefault("general", {}).update(
    {"checkSteam": False, "enable_Video_AudioBGM": True, "bgmVolume": 100, "sfxVolume": 100})
json.dump(cfg, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=2)
PY
"$nyxpack" seal --magic NYX2 "$config" "$app/config.nyx" >/dev/null || fail "could not seal the configuration"

start_virtual_display "$work" 10 || fail "Xvfb did not start"

mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
# The latency a sound card would give; a null sink alone would buffer two seconds.
env -i PATH="$PATH" HOME="$work/home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/runtime" \
    LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb PULSE_SERVER="$PULSE_SERVER" \
    PULSE_LATENCY_MSEC=150 "$app/nyxor" >"$work/logs/nyxor.log" 2>&1 &
nyxor_pid=$!
window=''
for _ in $(seq 1 150); do
    kill -0 "$nyxor_pid" 2>/dev/null || fail "nyxor exited early"
    window="$(xdotool search --onlyvisible --pid "$nyxor_pid" 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.2
done
[[ -n "$window" ]] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
log "window $window at $X,$Y"

point_at() {
    local cx cy
    read -r cx cy < <(widget_centre "$source_dir" "$config" "$1")
    xdotool mousemove "$((X + cx))" "$((Y + cy))"
}

# ---------------------------------------------------------------------------------------------
# What the player hears
sleep 1.5
record music 2
read -r peak rms secs <<<"$heard"
read -r total corked < <(streams)
log "music: peak $peak, rms $rms over ${secs}s; streams $total (corked $corked)"
((peak > 1000)) || fail "no music at the output (peak $peak)"
((total == 1 && corked == 0)) || fail "expected the music's stream alone, playing"

# Five buttons hovered in a row: five hover devices sound beside the music.
point_at Logo 2>/dev/null || true
for button in SelectDirButton WebButton FacebookButton YoutubeButton CloseButton; do
    point_at "$button"
    sleep 0.25
done
sleep 0.3
read -r total corked < <(streams)
log "after five hovers: streams $total"
((total == 6)) || fail "expected the music and five hover streams, found $total"
xdotool mousemove "$((X + 500))" "$((Y + 400))"
sleep 0.5

point_at AudioButton
sleep 0.3
xdotool click 1
sleep 0.8
record paused 1.5
read -r peak_off rms_off secs <<<"$heard"
read -r total corked < <(streams)
log "audio button off: peak $peak_off, rms $rms_off; streams $total (corked $corked)"
((peak_off < 50)) || fail "the music still sounds after the audio button (peak $peak_off)"
((corked >= 1)) || fail "no paused stream after the audio button"

# With the music paused, the button sounds alone are heard.
start_record hovers
for button in SelectDirButton WebButton FacebookButton; do
    point_at "$button"
    sleep 0.25
done
stop_record
read -r peak_hover rms_hover secs <<<"$heard"
log "three hovers with the music paused: peak $peak_hover, rms $rms_hover over ${secs}s"
((peak_hover > 1000)) || fail "the hover sounds are not heard (peak $peak_hover)"
point_at AudioButton
sleep 0.3

xdotool click 1
sleep 0.8
record resumed 1.5
read -r peak_on rms_on secs <<<"$heard"
log "audio button on: peak $peak_on, rms $rms_on"
((peak_on > 1000)) || fail "the music did not come back (peak $peak_on)"

point_at CloseButton
sleep 0.3
xdotool click 1
for _ in $(seq 1 150); do
    kill -0 "$nyxor_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$nyxor_pid" 2>/dev/null && fail "the window did not close"
rc=0
wait "$nyxor_pid" || rc=$?
nyxor_pid=''
((rc == 0)) || fail "nyxor exited with status $rc"
sleep 0.5
read -r total corked < <(streams)
log "window closed; streams left $total"
((total == 0)) || fail "$total streams left after the window closed"
log "passed"
