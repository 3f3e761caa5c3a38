#!/usr/bin/env bash
# Runs one command (a Windows test program under Wine) with a sound output to play into: a
# PulseAudio server of this script's own whose only output is a null sink, which Wine's winmm
# reaches through its PulseAudio driver (PULSE_SERVER). Without any sound output Wine's winmm
# cannot open a media file at all ("open" fails), so the command strings could not be tried.
# The sink's monitor is recorded while the command runs; the sound must have been heard.
#
# Usage: bash winmm_sound_server.sh COMMAND [ARGS...]
# Exit status: the command's, 1 when it passed but nothing was heard, 77 (skipped) when this
# machine has no PulseAudio.
set -uo pipefail

for tool in pulseaudio pactl parec python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "winmm_sound_server: SKIPPED: no sound output ('$tool' is not installed;" \
            "bash scripts/deps.sh installs it)"
        exit 77
    fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/nyxor-winmm-sound.XXXXXX")
mkdir -m 700 "$dir/run"
pulse_pid='' rec_pid=''
cleanup() {
    local pid
    for pid in "$rec_pid" "$pulse_pid"; do
        [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$rec_pid" "$pulse_pid"; do
        [[ -n "$pid" ]] && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Its own home and runtime folders: nothing of a user's sound set-up is read or changed.
HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run" \
    env -u PULSE_SERVER -u DBUS_SESSION_BUS_ADDRESS \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=stderr --disable-shm=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    -L "module-null-sink rate=44100 channels=2 sink_name=nyxor_null" >"$dir/server.log" 2>&1 &
pulse_pid=$!
server="unix:$dir/native"
for _ in $(seq 100); do
    pactl --server="$server" info 2>/dev/null | grep -q nyxor_null && break
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
done
if ! pactl --server="$server" info 2>/dev/null | grep -q nyxor_null; then
    tail -n 10 "$dir/server.log" >&2
    echo "winmm_sound_server: FAILED: the sound server did not come up" >&2
    exit 1
fi

# Straight into a file: a pipe read late makes the server drop samples.
parec --server="$server" --device=nyxor_null.monitor --format=s16le --rate=44100 --channels=2 \
    --raw --latency-msec=10 >"$dir/monitor.raw" 2>/dev/null &
rec_pid=$!

export PULSE_SERVER="$server"
# The program fails rather than skips when it finds no output device after all.
export NYXOR_EXPECT_SOUND_OUTPUT=1
"$@"
rc=$?
# What was played last may still be on its way through the server's buffers.
sleep 1
kill "$rec_pid" 2>/dev/null
wait "$rec_pid" 2>/dev/null
rec_pid=''
[[ $rc -eq 0 ]] || exit "$rc"

peak=$(python3 - "$dir/monitor.raw" <<'EOF'
import array, sys
samples = array.array("h")
with open(sys.argv[1], "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 2 * 2])
print(max((abs(v) for v in samples), default=0))
EOF
)
echo "winmm_sound_server: loudest sample through the null sink: $peak of 32767"
if [[ "$peak" -lt 1000 ]]; then
    echo "winmm_sound_server: FAILED: nothing was heard through the sound server" >&2
    exit 1
fi
exit 0
