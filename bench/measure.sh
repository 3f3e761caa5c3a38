# Sourced by the throughput benchmarks: one timed run and the figures made of runs. measure
# writes its timing file into $work and syncs after the run when $sync_end is 1.

# measure LABEL LOG CMD...: one run of CMD after a sync, stdout+stderr to LOG. Sets SECS, RSS_KB.
measure() {
    local label="$1" log="$2"
    shift 2
    sync
    local t0 t1
    t0=$EPOCHREALTIME
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$log" 2>&1; then
        echo "bench: $label failed:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    if [[ "$sync_end" == 1 ]]; then sync; fi
    t1=$EPOCHREALTIME
    SECS=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    RSS_KB=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { printf '%s\n' "$@" | sort -g | tail -n 1; }
mib_of() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", (b / 1048576) / s }'; }
raw_bytes() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }
