# Shared by the benchmarks (sourced, not run): the checks, the work folder and the X server.
# Each function stops the benchmark with a message on stderr when it cannot do its part.

# bench_require_bin_dir DIR [PROGRAM]: PROGRAM (default nyxor) and the demo skin's sealed files
# are in DIR.
bench_require_bin_dir() {
    local f
    for f in "${2:-nyxor}" Resource.nyx config.nyx; do
        [[ -e "$1/$f" ]] || { echo "bench: no $1/$f (a build with the demo skin)" >&2; exit 1; }
    done
}

# bench_require_tools TOOL...: every tool is on PATH.
bench_require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "bench: $tool is missing (bash scripts/deps.sh)" >&2; exit 1; }
    done
}

# bench_work_dir NAME: sets work to $BENCH_DIR (emptied) or a new folder under ${TMPDIR:-/tmp},
# and removes it at exit unless BENCH_KEEP=1; an X server started below is stopped at exit too.
bench_work_dir() {
    if [[ -n "${BENCH_DIR:-}" ]]; then
        work="$BENCH_DIR"
        rm -rf "$work"
        mkdir -p "$work"
    else
        work="$(mktemp -d "${TMPDIR:-/tmp}/nyxor-$1.XXXXXX")"
    fi
    xvfb_pid=""
    trap bench_cleanup EXIT
    echo "work folder: $work"
}

bench_stop_xvfb() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    xvfb_pid=""
}

# bench_on_exit COMMAND: run COMMAND at exit too, before the work folder goes.
bench_exit_hooks=()
bench_on_exit() {
    bench_exit_hooks+=("$1")
}

bench_cleanup() {
    local hook
    for hook in "${bench_exit_hooks[@]}"; do
        "$hook" || true
    done
    bench_stop_xvfb
    [[ "${BENCH_KEEP:-0}" == 1 ]] || rm -rf "$work"
}

# bench_snapshot_bin DIR [NAME]: copies DIR whole to $work/NAME (default nyxor-bin), so a
# rebuild during the benchmark changes nothing measured.
bench_snapshot_bin() {
    mkdir -p "$work/${2:-nyxor-bin}"
    cp -a "$1/." "$work/${2:-nyxor-bin}/"
}

# bench_build_probes: builds the window with the benchmarks' timing probes compiled in (which
# no shipped build has) into ${NYXOR_BENCH_BUILD_DIR:-build-bench} (Release, no tests, ccache
# when installed), with the demo skin and the host tools; sets bench_build to that folder.
bench_build_probes() {
    bench_build="${NYXOR_BENCH_BUILD_DIR:-$root/build-bench}"
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    echo "building the window with the probes in $bench_build..."
    mkdir -p "$bench_build"
    cmake -S "$root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DNYXOR_BUILD_TESTS=OFF \
        -DNYXOR_BENCH_PROBES=ON "${launcher[@]}" >"$bench_build/bench-build.log" 2>&1 \
        && cmake --build "$bench_build" -j"$(nproc)" >>"$bench_build/bench-build.log" 2>&1 \
        || { tail -n 30 "$bench_build/bench-build.log" >&2; echo "bench: the probe build failed" >&2; exit 1; }
}

# bench_require_probe PROGRAM TEXT: PROGRAM was built with the probe that prints TEXT.
bench_require_probe() {
    grep -qa "$2" "$1" \
        || { echo "bench: $1 has no timing probe (a bench build has one: leave NYXOR_BIN_DIR unset)" >&2; exit 1; }
}

# bench_start_xvfb: starts one Xvfb for the benchmark; sets xvfb_pid and display (the number)
# and makes $work/xdg-runtime for the programs run on it.
bench_start_xvfb() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    display="$(tr -d '[:space:]' <"$work/display")"
    [[ -n "$display" ]] || { cat "$work/xvfb.log" >&2; echo "bench: Xvfb did not start" >&2; exit 1; }
    mkdir -p -m 700 "$work/xdg-runtime"
}

# bench_build_bare_window [CMAKE ARGS...]: builds bench/bare_window into $work/bare-build (extra
# arguments go to the configure step, e.g. a cross toolchain).
bench_build_bare_window() {
    cmake -S "$root/bench/bare_window" -B "$work/bare-build" -DCMAKE_BUILD_TYPE=Release "$@" \
        >"$work/bare-build.log" 2>&1 \
        && cmake --build "$work/bare-build" >>"$work/bare-build.log" 2>&1 \
        || { cat "$work/bare-build.log" >&2; echo "bench: the bare window does not build" >&2; exit 1; }
}
