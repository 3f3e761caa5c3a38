#!/usr/bin/env bash
# Start-up time of the nyxor window against a bare Qt window, measured side by side.
# Usage: bash bench/startup.sh        (from the repo root)
#        bash bench/startup.sh --wine (nyxor.exe under Wine)
#   The window is built with its timing probes (NYXOR_BENCH_PROBES, which nothing shipped has)
#   into a folder of its own first: build-bench/ (NYXOR_BENCH_BUILD_DIR), and for --wine the
#   cross build build-win-bench/ with build-bench/'s host tools.
#   NYXOR_BIN_DIR=path  instead, a folder holding a nyxor built with the probes, Resource.nyx and
#                       config.nyx (--wine: NYXOR_WIN_BUILD_DIR=path, a cross build whose
#                       release/ holds one); copied whole into the work folder before the first run
#   BENCH_BASELINE_DIR=path  a second such folder (--wine: a release/ folder), measured in the
#                       same runs as "baseline", interleaved with the other two
#   BENCH_DIR=path      work folder (default: a new folder under ${TMPDIR:-/tmp}, removed at the end)
#   BENCH_KEEP=1        keep the work folder (the bare window build and every run's stderr)
#   BENCH_RUNS=n        runs of each program on each platform (default 15)
#   BENCH_TIMEOUT=s     seconds one run may take before the benchmark fails (default 30)
#
# What is measured: from the moment the OS started the process until its window's first frame
# has been painted. Both programs carry the same probe (src/gui/ui/FirstPaintProbe.cpp, in a bench
# build only), switched on with NYXOR_FIRST_PAINT_PROBE=1: it waits for the first QEvent::Paint of a widget, lets the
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
# interleaved (bare, nyxor[, baseline], bare, nyxor, ...), BENCH_RUNS times each; no run is dropped, no run
# is a warm-up. A run that fails or prints no figure stops the benchmark.
# --wine: the Windows program instead. NYXOR_WIN_BUILD_DIR (default build-win-bench) is the cross build;
# its release/ folder (nyxor.exe, its DLLs and plugins, the demo skin) is copied to the work
# folder, and the bare window is built there with the same SDK's toolchain and run from that
# same folder, so both load the same Qt DLLs and plugins. Both run under the same Wine: the
# build's prefix (build-win/wine-prefix), one wine server kept up for the whole benchmark and one
# Xvfb display (tests/windows/wine-env.sh). One table: Qt's windows platform, as the release
# ships it (its only platform plugin), on Wine's X11 driver. A run whose program crashes counts
# as failed (Wine's debugger is kept out, so the run ends at once); one that has painted its
# frame but does not end within 10 s is killed, its figure kept; either is listed at the end
# and fails the benchmark. The process start is Windows' creation time (GetProcessTimes, in
# 100 ns units): Wine takes it once its loader has set the process up, so Wine's own start-up
# before that is in neither figure.
#
# Reported per program: median, min and p90 (nearest rank) of first-paint-ms; the ratio of the
# medians nyxor / bare against the goal of 1.5. Then, per program, the median time spent
# between consecutive start-up stages the probe saw (see src/gui/ui/FirstPaintProbe.h); those
# medians need not add up to the median total.
set -euo pipefail

root="$(pwd)"
[[ -f "$root/bench/bare_window/main.cpp" && -f "$root/src/gui/ui/FirstPaintProbe.cpp" ]] \
    || { echo "bench: run from the repo root" >&2; exit 1; }
mode=native
if [[ "${1:-}" == --wine ]]; then
    mode=wine
elif [[ $# -gt 0 ]]; then
    echo "usage: bash bench/startup.sh [--wine]" >&2
    exit 2
fi
runs="${BENCH_RUNS:-15}"
run_timeout="${BENCH_TIMEOUT:-30}"

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
bench_require_tools Xvfb cmake python3

baseline_dir="${BENCH_BASELINE_DIR:-}"
if [[ "$mode" == native ]]; then
    bin_dir="${NYXOR_BIN_DIR:-}"
    if [[ -z "$bin_dir" ]]; then
        bench_build_probes
        bin_dir="$bench_build/bin"
    fi
    bench_require_bin_dir "$bin_dir"
    bench_require_probe "$bin_dir/nyxor" first-paint-ms
    [[ -z "$baseline_dir" ]] || bench_require_probe "$baseline_dir/nyxor" first-paint-ms
    bench_work_dir startup
    bench_snapshot_bin "$bin_dir"
    echo "nyxor:       $bin_dir/nyxor (copied with its folder to $work/nyxor-bin)"
    baseline=""
    if [[ -n "$baseline_dir" ]]; then
        bench_snapshot_bin "$baseline_dir" baseline-bin
        baseline="$work/baseline-bin/nyxor"
        echo "baseline:    $baseline_dir/nyxor (copied with its folder to $work/baseline-bin)"
    fi

    # ---- the bare window ---------------------------------------------------------------------
    echo "building the bare window..."
    bench_build_bare_window
    bare="$work/bare-build/bare_window"
    nyxor="$work/nyxor-bin/nyxor"
    echo "bare window: $bare"

    # ---- one X server for every X11 run ------------------------------------------------------
    bench_start_xvfb
    echo "Xvfb:        :$display (pid $xvfb_pid)"
else
    win="${NYXOR_WIN_BUILD_DIR:-}"
    if [[ -z "$win" ]]; then
        bench_build_probes
        win="$root/build-win-bench"
        echo "building the Windows window with the probes in $win..."
        NYXOR_SKIP_HOST_BUILD=1 NYXOR_WIN_BUILD_DIR="$win" bash "$root/scripts/build-windows.sh" \
            -DNYXOR_BENCH_PROBES=ON -DNYXOR_BUILD_TESTS=OFF -DNYXOR_HOST_BUILD_DIR="$bench_build" \
            >"$bench_build/build-windows.log" 2>&1 \
            || { tail -n 30 "$bench_build/build-windows.log" >&2; echo "bench: the Windows build failed" >&2; exit 1; }
    fi
    bench_require_bin_dir "$win/release" nyxor.exe
    bench_require_probe "$win/release/nyxor.exe" first-paint-ms
    [[ -z "$baseline_dir" ]] || bench_require_probe "$baseline_dir/nyxor.exe" first-paint-ms
    sdk=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=\(.*\)\/mingw-w64-x86_64.cmake$/\1/p' \
        "$win/CMakeCache.txt")
    [[ -n "$sdk" ]] || { echo "bench: $win/CMakeCache.txt names no Windows SDK" >&2; exit 1; }
    bench_work_dir startup-wine
    bench_snapshot_bin "$win/release"
    echo "nyxor:       $win/release/nyxor.exe (copied with its folder to $work/nyxor-bin)"
    baseline=""
    if [[ -n "$baseline_dir" ]]; then
        bench_snapshot_bin "$baseline_dir" baseline-bin
        baseline="$work/baseline-bin/nyxor.exe"
        echo "baseline:    $baseline_dir/nyxor.exe (copied with its folder to $work/baseline-bin)"
    fi

    echo "building the bare window with the SDK's toolchain..."
    bench_build_bare_window -DCMAKE_TOOLCHAIN_FILE="$sdk/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # Beside nyxor.exe: the same Qt DLLs and plugins.
    cp "$work/bare-build/bare_window.exe" "$work/nyxor-bin/"
    bare="$work/nyxor-bin/bare_window.exe"
    nyxor="$work/nyxor-bin/nyxor.exe"
    echo "bare window: $bare"

    # shellcheck source=tests/windows/wine-env.sh
    source "$root/tests/windows/wine-env.sh"
    nyxor_wine_start "$win"
    bench_on_exit nyxor_wine_stop
    display="${DISPLAY#:}"
    echo "Wine:        $WINE, prefix $WINEPREFIX, Xvfb :$display"
fi

# ---- the runs and the tables -----------------------------------------------------------------
python3 - "$bare" "$nyxor" "$display" "$runs" "$run_timeout" "$work" "$mode" "${WINE:-}" "$baseline" <<'EOF'
import math, os, statistics, subprocess, sys, time

bare, nyxor, display, runs, run_timeout, work, mode, wine, baseline = sys.argv[1:]
runs, run_timeout = int(runs), float(run_timeout)
programs = [("bare", bare), ("nyxor", nyxor)] + ([("baseline", baseline)] if baseline else [])
goal = 1.5
platforms = ("xvfb", "offscreen") if mode == "native" else ("wine-x11",)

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
    if mode == "wine":
        # A crash ends the run at once instead of waiting in Wine's debugger.
        env["WINEDLLOVERRIDES"] = env.get("WINEDLLOVERRIDES", "") + ";winedbg.exe=d"
        env.pop("WINEQT_QPA_PLATFORM", None)
        return env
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
    # Into a file: Wine's helper processes inherit the stream and outlive the program.
    with open(log, "wb") as f:
        p = subprocess.Popen([wine, path] if wine else [path], cwd=work, env=env_for(platform),
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=f)
    def painted():
        with open(log, "rb") as f:
            return b"first-paint-ms" in f.read()
    # Once the figure is out, the program has a few seconds to end by itself.
    deadline, exit_deadline = time.monotonic() + run_timeout, None
    rc = None
    while rc is None:
        try:
            rc = p.wait(timeout=0.05)
        except subprocess.TimeoutExpired:
            now = time.monotonic()
            if exit_deadline is None and painted():
                exit_deadline = now + 10
            if now > deadline or (exit_deadline is not None and now > exit_deadline):
                p.kill()
                p.wait()
                rc = "timeout" if exit_deadline is None else "no exit after the frame"
    with open(log, "rb") as f:
        err = f.read().decode("utf-8", "replace")
    total, marks = None, {}
    for line in err.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "first-paint-ms":
            total = float(parts[1])
        elif parts and parts[0] == "first-paint-marks":
            for item in parts[1:]:
                key, _, value = item.partition("=")
                marks[key] = float(value)
    if rc == "no exit after the frame" and mode == "wine" and total is not None and total >= 0:
        # The frame was made, so the figure stands; the hang is reported.
        failures.append(f"{platform} run {index} of {name} did not end after its first frame "
                        f"(killed); stderr in {log}")
        print(f"bench: {failures[-1]}", file=sys.stderr)
        return total, marks
    if rc != 0 or total is None or total < 0:
        why = f"{platform} run {index} of {name} failed (exit {rc}, figure {total}); stderr in {log}"
        if mode == "wine":
            # Counted and reported, and the benchmark fails at the end; the other runs still
            # give the figures.
            crash = [l for l in err.splitlines() if "Unhandled" in l or "page fault" in l]
            failures.append(why + (": " + crash[0].strip() if crash else ""))
            print(f"bench: {failures[-1]}", file=sys.stderr)
            return None
        sys.stderr.write(err)
        sys.exit(f"bench: {why}")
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
failures = []
for platform in platforms:
    before = load()
    data = {name: [] for name, _ in programs}
    for i in range(runs):
        for name, path in programs:
            figure = run_once(platform, name, path, i)
            if figure is not None:
                data[name].append(figure)
    if any(not data[name] for name, _ in programs):
        sys.exit(f"bench: no {platform} run of some program gave a figure")
    results[platform] = (data, before, load())

tick = None
for platform, (data, before, after) in results.items():
    title = {"xvfb": f"X11 on Xvfb :{display}", "offscreen": "QT_QPA_PLATFORM=offscreen",
             "wine-x11": f"Wine, Qt's windows platform on Xvfb :{display}"}[platform]
    print()
    counts = "/".join(str(len(data[name])) for name, _ in programs)
    print(f"== {title}: {runs} runs each ({counts} with a figure), interleaved, ms from process start to first frame "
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
    for name, _ in programs[1:]:
        ratio = medians[name] / medians["bare"]
        verdict = "meets" if ratio <= goal else "misses"
        print(f"  ratio of medians {name} / bare: {ratio:.2f}x  ({verdict} the goal of <= {goal}x)")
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
if failures:
    print(f"{len(failures)} failed run(s), left out of the figures above:")
    for f in failures:
        print(f"  {f}")
    sys.exit(1)
EOF
