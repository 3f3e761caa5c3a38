#!/usr/bin/env bash
# Start-up time of the nyxor window against a bare Qt window, measured side by side.
# Usage: bash bench/startup.sh        (from the repo root, after `cmake --build build`)
#   NYXOR_BIN_DIR=path  folder holding nyxor, Resource.nyx and config.nyx (default build/bin,
#                       where the build puts the demo skin); copied whole into the work folder
#                       before the first run
#   BENCH_DIR=path      work folder (default: a new folder under ${TMPDIR:-/tmp}, removed at the end)
#   BENCH_KEEP=1        keep the work folder (the bare window build and every run's stderr)
#   BENCH_RUNS=n        runs of each program on each platform (default 15)
#   BENCH_TIMEOUT=s     seconds one run may take before the benchmark fails (default 30)
#
# What is measured: from the moment the OS started the process until its window's first frame
# has been painted. Both programs carry the same probe (src/ui/FirstPaintProbe.cpp), switched
# on with NYXOR_FIRST_PAINT_PROBE=1: it waits for the first QEvent::Paint of a widget, lets the
# event loop come round once so the frame is painted and flushed, prints
# "first-paint-ms <ms since process start>" on stderr and leaves the event loop. The process
# start is the kernel's (/proc/self/stat starttime), counted in whole clock ticks, so a single
# figure can read up to one tick (printed below, normally 10 ms) too high; the same holds for
# both programs. Each table also gives loaded -> frame, which starts at the probe's static
# initialisation on a nanosecond clock and so has no tick error (but leaves out exec and
# dynamic loading).
#
# The peer is bench/bare_window: one 1070x626 QWidget with one QLabel, built here into the
# work folder with the system Qt and the same probe source.
#
# Two platforms, one table each: X11 on one Xvfb server started once for the whole benchmark
# (its start is not in any figure), and QT_QPA_PLATFORM=offscreen. On each, the programs run
# interleaved (bare, nyxor, bare, nyxor, ...), BENCH_RUNS times each; no run is dropped, no run
# is a warm-up. A run that fails or prints no figure stops the benchmark.
# Reported per program: median, min and p90 (nearest rank) of first-paint-ms; the ratio of the
# medians nyxor / bare against the goal of 1.5. Then, per program, the median time spent
# between consecutive start-up stages the probe saw (see src/ui/FirstPaintProbe.h); those
# medians need not add up to the median total.
set -euo pipefail

root="$(pwd)"
[[ -f "$root/bench/bare_window/main.cpp" && -f "$root/src/ui/FirstPaintProbe.cpp" ]] \
    || { echo "bench: run from the repo root" >&2; exit 1; }
bin_dir="${NYXOR_BIN_DIR:-$root/build/bin}"
runs="${BENCH_RUNS:-15}"
run_timeout="${BENCH_TIMEOUT:-30}"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
bench_require_bin_dir "$bin_dir"
bench_require_tools Xvfb cmake python3

bench_work_dir startup
bench_snapshot_bin "$bin_dir"
echo "nyxor:       $bin_dir/nyxor (copied with its folder to $work/nyxor-bin)"

# ---- the bare window -------------------------------------------------------------------------
echo "building the bare window..."
cmake -S "$root/bench/bare_window" -B "$work/bare-build" -DCMAKE_BUILD_TYPE=Release \
    >"$work/bare-build.log" 2>&1 \
    && cmake --build "$work/bare-build" >>"$work/bare-build.log" 2>&1 \
    || { cat "$work/bare-build.log" >&2; echo "bench: the bare window does not build" >&2; exit 1; }
bare="$work/bare-build/bare_window"
echo "bare window: $bare"

# ---- one X server for every X11 run ----------------------------------------------------------
bench_start_xvfb
echo "Xvfb:        :$display (pid $xvfb_pid)"

# ---- the runs and the tables -----------------------------------------------------------------
python3 - "$bare" "$work/nyxor-bin/nyxor" "$display" "$runs" "$run_timeout" "$work" <<'EOF'
import math, os, statistics, subprocess, sys

bare, nyxor, display, runs, run_timeout, work = sys.argv[1:]
runs, run_timeout = int(runs), float(run_timeout)
programs = [("bare", bare), ("nyxor", nyxor)]
goal = 1.5

stages = ["loaded", "app", "palette", "font", "widget", "create", "shown", "called", "expose",
          "paint", "frame"]
stage_text = {
    "loaded": "exec, dynamic loading, static init",
    "app":    "QApplication constructor",
    "palette": "style and palette set",
    "font":   "resource bundle + configuration read, app font set",
    "widget": "until the window's constructor starts",
    "create": "window constructor (form, skin pass)",
    "shown":  "show(): polish, layout, Show events",
    "called": "show(): native window mapped",
    "expose": "waiting for the Expose",
    "paint":  "Expose -> first Paint",
    "frame":  "painting the frame, flush",
}

def env_for(platform):
    env = dict(os.environ)
    env["NYXOR_FIRST_PAINT_PROBE"] = "1"
    env["NYXOR_FIRST_PAINT_MARKS"] = "1"
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "xdg-runtime")
    if platform == "xvfb":
        env["QT_QPA_PLATFORM"] = "xcb"
        env["DISPLAY"] = ":" + display
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
        env.pop("DISPLAY", None)
    return env

def run_once(platform, name, path, index):
    log = os.path.join(work, f"{platform}-{name}-{index:02d}.log")
    try:
        p = subprocess.run([path], cwd=work, env=env_for(platform), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=run_timeout)
        err, rc = p.stderr.decode("utf-8", "replace"), p.returncode
    except subprocess.TimeoutExpired as e:
        err, rc = (e.stderr or b"").decode("utf-8", "replace"), "timeout"
    with open(log, "w") as f:
        f.write(err)
    total, marks = None, {}
    for line in err.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "first-paint-ms":
            total = float(parts[1])
        elif parts and parts[0] == "first-paint-marks":
            for item in parts[1:]:
                key, _, value = item.partition("=")
                marks[key] = float(value)
    if rc != 0 or total is None or total < 0:
        sys.stderr.write(err)
        sys.exit(f"bench: {platform} run {index} of {name} failed (exit {rc}, figure {total}); "
                 f"stderr in {log}")
    return total, marks

def p90(values):
    s = sorted(values)
    return s[max(0, math.ceil(0.9 * len(s)) - 1)]

def fmt(v):
    return f"{v:8.1f}"

def load():
    try:
        return open("/proc/loadavg").read().split()[0]
    except OSError:
        return "?"

results = {}
for platform in ("xvfb", "offscreen"):
    before = load()
    data = {name: [] for name, _ in programs}
    for i in range(runs):
        for name, path in programs:
            data[name].append(run_once(platform, name, path, i))
    results[platform] = (data, before, load())

tick = None
for platform, (data, before, after) in results.items():
    title = {"xvfb": f"X11 on Xvfb :{display}", "offscreen": "QT_QPA_PLATFORM=offscreen"}[platform]
    print()
    print(f"== {title}: {runs} runs each, interleaved, ms from process start to first frame "
          f"(load average {before} -> {after})")
    print(f"{'':24}{'median':>8}{'min':>8}{'p90':>8}   {'loaded->frame median':>20}")
    medians = {}
    for name, _ in programs:
        totals = [t for t, _ in data[name]]
        precise = [m["frame"] - m["loaded"] for _, m in data[name] if "frame" in m and "loaded" in m]
        tick = tick or (data[name][0][1].get("tick-ms"))
        medians[name] = statistics.median(totals)
        extra = fmt(statistics.median(precise)) if precise else "       -"
        print(f"  {name:22}{fmt(medians[name])}{fmt(min(totals))}{fmt(p90(totals))}   {extra:>20}")
    ratio = medians["nyxor"] / medians["bare"]
    verdict = "meets" if ratio <= goal else "misses"
    print(f"  ratio of medians nyxor / bare: {ratio:.2f}x  ({verdict} the goal of <= {goal}x)")
    print(f"  every run: " + "; ".join(
        f"{name} " + " ".join(f"{t:.0f}" for t, _ in data[name]) for name, _ in programs))

    print(f"  -- where the time goes (median ms between consecutive stages the probe saw)")
    for name, _ in programs:
        print(f"  {name}:")
        seen = [s for s in stages if all(s in m for _, m in data[name])]
        previous = None
        for s in seen:
            if previous is None:
                spans = [m[s] for _, m in data[name]]
                label = f"start -> {s}"
            else:
                spans = [m[s] - m[previous] for _, m in data[name]]
                label = f"{previous} -> {s}"
            print(f"    {label:20}{fmt(statistics.median(spans))}   {stage_text[s]}")
            previous = s

print()
print(f"OS clock tick of the process start: {tick} ms (each first-paint figure may read up to "
      f"one tick high, for both programs alike)")
EOF
