#!/usr/bin/env bash
# The animated background: frames shown per second in the real window, one frame's decode in
# BgFrameDecoder against libjpeg-turbo's djpeg, and the GUI thread's own work per frame.
# Usage: bash bench/background.sh    (from the repo root)
#   The window is built with its timing probes (NYXOR_BENCH_PROBES, which nothing shipped has)
#   into build-bench/ (NYXOR_BENCH_BUILD_DIR) first.
#   NYXOR_BIN_DIR=path  instead, a folder holding a nyxor built with the probes, Resource.nyx and
#                       config.nyx
#   FRAME_DIR=path      the demo's frames as files (default demo-skin/bundle/Assets/Image/background
#                       of the bench build)
#   BENCH_DIR=path      work folder (default: a new folder under ${TMPDIR:-/tmp}, removed at the end)
#   BENCH_KEEP=1        keep the work folder
#   BENCH_SECONDS=s     length of one frame-rate span (default 10)
#   BENCH_RUNS=n        frame-rate runs of the window (default 3)
#   BENCH_ROUNDS=n      decode rounds over all frames (default 5)
#
# (a) Frame rate: the window runs under one Xvfb server with NYXOR_BG_FRAME_PROBE set (see
#     src/gui/media/BgFrameProbe.h): from the first background frame on screen it counts, for
#     BENCH_SECONDS, the frames bgWidget really painted, then quits. The clock ticks every 24 ms
#     (at most 41.7 frames a second; Qt's default coarse timers may fire up to 5% early).
# (b) Decode: bench/bg_decode, built here with the window's own decoder source, decodes every
#     frame from an in-memory resource of the same files and runs djpeg on each file, interleaved
#     (see bench/bg_decode/main.cpp for what is timed and how start-up is kept out). tjbench,
#     libjpeg-turbo's in-memory decoder loop, is printed too as the floor of what the library
#     itself needs per frame.
# (c) GUI work per frame: the probe times converting each decoded image to a pixmap and
#     bgWidget's paint of it; it also reads the GUI thread's whole CPU time over the span
#     (every other widget the frame repaints, the flush to the X server, events).
set -euo pipefail

root="$(pwd)"
[[ -f "$root/bench/bg_decode/main.cpp" && -f "$root/src/gui/media/BgFrameDecoder.cpp" ]] \
    || { echo "bench: run from the repo root" >&2; exit 1; }
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
bin_dir="${NYXOR_BIN_DIR:-}"
if [[ -z "$bin_dir" ]]; then
    bench_build_probes
    bin_dir="$bench_build/bin"
fi
frame_dir="${FRAME_DIR:-$(dirname "$bin_dir")/demo-skin/bundle/Assets/Image/background}"
seconds="${BENCH_SECONDS:-10}"
runs="${BENCH_RUNS:-3}"
rounds="${BENCH_ROUNDS:-5}"

bench_require_bin_dir "$bin_dir"
bench_require_probe "$bin_dir/nyxor" bg-probe
frames=$(find "$frame_dir" -maxdepth 1 -name 'frame_*.jpg' 2>/dev/null | wc -l)
[[ "$frames" -gt 0 ]] || { echo "bench: no frames in $frame_dir (set FRAME_DIR)" >&2; exit 1; }
bench_require_tools Xvfb cmake djpeg python3
rcc=""
for candidate in "$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null)/rcc" /usr/lib/qt6/libexec/rcc; do
    [[ -x "$candidate" ]] && { rcc="$candidate"; break; }
done
[[ -n "$rcc" ]] || { echo "bench: Qt's rcc not found (qt6-base-dev-tools)" >&2; exit 1; }

bench_work_dir background
bench_snapshot_bin "$bin_dir"
echo "nyxor:       $bin_dir/nyxor (copied with its folder); $frames frames in $frame_dir"
echo "cpu:         $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- (a) + (c): the real window under Xvfb -------------------------------------------------
bench_start_xvfb
echo
echo "== (a) frames shown per second in the window, X11 on Xvfb :$display, $runs runs of ${seconds} s"
for i in $(seq "$runs"); do
    log="$work/window-$i.log"
    if ! (cd "$work" && env DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/xdg-runtime" \
            NYXOR_BG_FRAME_PROBE="$seconds" timeout $((seconds + 60)) "$work/nyxor-bin/nyxor" \
            </dev/null >/dev/null 2>"$log"); then
        cat "$log" >&2; echo "bench: window run $i failed" >&2; exit 1
    fi
    grep -q '^bg-probe seconds=' "$log" || { cat "$log" >&2; echo "bench: run $i printed no figure" >&2; exit 1; }
done
python3 - "$work" "$runs" <<'PY'
import re, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
rows = []
for i in range(1, runs + 1):
    text = open(f"{work}/window-{i}.log").read()
    def field(pattern):
        m = re.search(pattern, text)
        return float(m.group(1)) if m else float("nan")
    rows.append({
        "fps": field(r"fps=([\d.]+)"), "frames": field(r"frames-shown=(\d+)"),
        "repaints": field(r"repaints=(\d+)"),
        "convert": field(r"convert-ms median=([\d.]+)"), "convert90": field(r"convert-ms median=[\d.]+ p90=([\d.]+)"),
        "draw": field(r"draw-ms median=([\d.]+)"), "draw90": field(r"draw-ms median=[\d.]+ p90=([\d.]+)"),
        "cpu": field(r"gui-thread-cpu-ms-per-frame=([\d.]+)"),
    })
for i, r in enumerate(rows, 1):
    print(f"  run {i}: {r['frames']:.0f} frames shown, {r['fps']:.2f} fps "
          f"({r['repaints']:.0f} repaints of a frame already shown)")
fps = statistics.median(r["fps"] for r in rows)
print(f"  median {fps:.2f} fps ({'meets' if fps >= 40 else 'misses'} the goal of >= 40; the 24 ms clock allows 41.7)")
print()
print("== (c) GUI thread per frame (medians over each run's frames, then the median of the runs)")
med = lambda k: statistics.median(r[k] for r in rows)
own = med("convert") + med("draw")
print(f"  convert image -> pixmap:   {med('convert'):.3f} ms (p90 {med('convert90'):.3f})")
print(f"  bgWidget paint:            {med('draw'):.3f} ms (p90 {med('draw90'):.3f})")
print(f"  together:                  {own:.3f} ms = {100 * own / 24:.1f}% of the 24 ms frame")
print(f"  whole GUI thread CPU:      {med('cpu'):.3f} ms per frame = {100 * med('cpu') / 24:.1f}% "
      f"(also every widget the frame repaints above bgWidget, the flush, events)")
PY
bench_stop_xvfb

# ---- (b): one frame's decode against djpeg -------------------------------------------------
echo
echo "== (b) one frame's decode, BgFrameDecoder against djpeg ($(djpeg -version 2>&1 | head -1))"
cmake -S "$root/bench/bg_decode" -B "$work/decode-build" -DCMAKE_BUILD_TYPE=Release >"$work/decode-build.log" 2>&1 \
    && cmake --build "$work/decode-build" >>"$work/decode-build.log" 2>&1 \
    || { cat "$work/decode-build.log" >&2; echo "bench: bench/bg_decode does not build" >&2; exit 1; }
{
    echo '<RCC><qresource prefix="/Assets/Image/background">'
    for f in "$frame_dir"/frame_*.jpg; do echo "<file alias=\"$(basename "$f")\">$f</file>"; done
    echo '</qresource></RCC>'
} >"$work/frames.qrc"
"$rcc" --binary --no-compress "$work/frames.qrc" -o "$work/frames.rcc"
size=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(32); i=2
while d[i:i+2] not in (b'\xff\xc0', b'\xff\xc1', b'\xff\xc2'):
    i += 2 + struct.unpack('>H', d[i+2:i+4])[0]; d=open(sys.argv[1],'rb').read(i+16)
h, w = struct.unpack('>HH', d[i+5:i+9]); print(w, h)" "$frame_dir/frame_001.jpg")
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/xdg-runtime" "$work/decode-build/bg_decode" \
    "$work/frames.rcc" "$frame_dir" "$frames" "$rounds" "$(command -v djpeg)" \
    "$work/decode-build/djpeg_timer.so" "$work" $size
if command -v tjbench >/dev/null 2>&1; then
    echo "  floor: tjbench, libjpeg-turbo's own in-memory decode loop (same library, no file, no process):"
    for n in 001 $(printf '%03d' $(( (frames + 1) / 2 ))) $(printf '%03d' "$frames"); do
        (cd "$work" && tjbench "$frame_dir/frame_$n.jpg" -benchtime 1 -warmup 0.5 2>&1) \
            | awk -v n="$n" '/Decompress.*Frame rate/ { printf "    frame_%s: %.3f ms\n", n, 1000 / $(NF-1) }'
    done
fi
