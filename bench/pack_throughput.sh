#!/usr/bin/env bash
# Pack throughput of `nyxpack pack`, measured side by side with tar -czf, pigz and gzip -6.
# Usage: bash bench/pack_throughput.sh        (from the repo root, after scripts/build.sh)
#   NYXPACK=path          nyxpack binary to measure (default build/bin/nyxpack)
#   NYXPACK_BEFORE=path   another nyxpack (an older build) measured beside it, sizes compared
#   BENCH_DIR=path        work folder (default: a new folder under ${TMPDIR:-/tmp}, removed at the end)
#   BENCH_KEEP=1          keep the work folder
#   BENCH_RUNS=n          runs of each measured step (default 3; the median is reported)
#   BENCH_SYNC_END=0      leave the final sync out of the measured time (default: in)
#   BENCH_FILES_MIB=m     size of the first dataset (default 320)
#   BENCH_SMALL_FILES=n   file count of the second dataset (default 20000)
#   BENCH_SINGLE_MIB=m    size of the single entry (default 512)
#
# Three datasets, made by bench/make_dataset.py's content generator:
#   files   >= 280 files, 4 KiB to 8 MiB, >= 320 MiB (text-like, random and mixed, nested folders)
#   small   20,000 files of 0.5 to 16 KiB (about 160 MiB), in nested folders
#   single  one 512 MiB file, alternating 1 MiB text-like and random chunks
# The "nyxpack" column is how many times as fast as the step nyxpack was (its time over
# nyxpack's). Each run of each step starts after `sync`; its time is the wall time of the command plus a
# final `sync`. Peers: `tar -czf` (one core, gzip's default level 6) for the folders,
# `tar -I pigz -cf` (every core) when pigz is installed, and `gzip -6` / `pigz -6` for the single
# file. nyxpack runs at its default level (6); its sizes at levels 1, 9 and 12 (libdeflate's
# densest) are reported once each, with the time each took.
# Goals: on N processors, nyxpack >= 0.5*N times as fast as tar -czf on both folder datasets,
# and >= 0.3*N times as fast as gzip -6 on the single file.
set -euo pipefail

root="$(pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
nyxpack="${NYXPACK:-$root/build/bin/nyxpack}"
before="${NYXPACK_BEFORE:-}"
runs="${BENCH_RUNS:-3}"
sync_end="${BENCH_SYNC_END:-1}"
files_mib="${BENCH_FILES_MIB:-320}"
small_count="${BENCH_SMALL_FILES:-20000}"
single_mib="${BENCH_SINGLE_MIB:-512}"
cpus="$(nproc)"

[[ -x "$nyxpack" ]] || { echo "bench: no nyxpack at $nyxpack (run scripts/build.sh first)" >&2; exit 1; }
[[ -z "$before" || -x "$before" ]] || { echo "bench: NYXPACK_BEFORE=$before is not a program" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "bench: /usr/bin/time is missing (bash scripts/deps.sh)" >&2; exit 1; }
[[ -f "$root/demo/config.json" ]] || { echo "bench: run from the repo root" >&2; exit 1; }
have_pigz=0
command -v pigz >/dev/null 2>&1 && have_pigz=1

if [[ -n "${BENCH_DIR:-}" ]]; then
    work="$BENCH_DIR"
    rm -rf "$work"
    mkdir -p "$work"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/nyxor-pack.XXXXXX")"
fi
cleanup() { [[ "${BENCH_KEEP:-0}" == 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

echo "work folder: $work"
echo "nyxpack:     $nyxpack${before:+ (and before: $before)}"
echo "processors:  $cpus; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pigz:        $([[ $have_pigz == 1 ]] && command -v pigz || echo 'not installed (its rows are left out)')"

config="$work/config.json"
cp "$root/demo/config.json" "$config"

# ---- helpers ---------------------------------------------------------------------------------

source "$root/bench/measure.sh"

# A step: its label, the output it writes, its command. The steps of one dataset run in turn
# within each run, so the machine's load falls on all of them alike.
step_labels=() step_outputs=() step_commands=()
add_step() {
    step_labels+=("$1")
    step_outputs+=("$2")
    step_commands+=("$3")
}

# run_steps DATASET RAW_BYTES: runs every step BENCH_RUNS times, prints the table and the goal.
run_steps() {
    local dataset="$1" bytes="$2" n="${#step_labels[@]}" run i
    local -a secs rss
    for ((i = 0; i < n; i++)); do secs[i]="" rss[i]=""; done
    for ((run = 1; run <= runs; run++)); do
        echo "run $run/$runs ..."
        for ((i = 0; i < n; i++)); do
            rm -f "${step_outputs[i]}"
            measure "${step_labels[i]}" "$work/step.log" bash -c "${step_commands[i]}"
            secs[i]="${secs[i]} $SECS"
            rss[i]="${rss[i]} $RSS_KB"
        done
    done
    echo
    echo "Results ($dataset): $(mib_of "$bytes") MiB of raw data, median of $runs runs," \
         "load average now $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '  %-34s %9s %9s %11s %8s %9s %10s   %s\n' step "median s" "MiB/s" "output MiB" ratio \
        "peak MiB" "nyxpack" "all runs (s)"
    local first_s="" s size
    for ((i = 0; i < n; i++)); do
        # shellcheck disable=SC2086
        s=$(median ${secs[i]})
        [[ -n "$first_s" ]] || first_s=$s
        size=$(stat -c %s "${step_outputs[i]}")
        # shellcheck disable=SC2086
        printf '  %-34s %9s %9s %11s %8s %9s %9sx   %s\n' "${step_labels[i]}" "$s" "$(rate "$bytes" "$s")" \
            "$(mib_of "$size")" "$(awk -v a="$size" -v b="$bytes" 'BEGIN { printf "%.3f", a / b }')" \
            "$(($(maximum ${rss[i]}) / 1024))" \
            "$(awk -v a="$first_s" -v b="$s" 'BEGIN { printf "%.2f", b / a }')" "${secs[i]# }"
        eval "result_${i}_secs=$s result_${i}_size=$size"
    done
}

# goal LABEL INDEX_OF_NYXPACK INDEX_OF_PEER FACTOR: speed-up of nyxpack over the peer against
# FACTOR * processors.
goal() {
    local label="$1" mine="$2" peer="$3" factor="$4" m p
    m=$(eval echo "\$result_${mine}_secs")
    p=$(eval echo "\$result_${peer}_secs")
    awk -v m="$m" -v p="$p" -v f="$factor" -v n="$cpus" -v l="$label" 'BEGIN {
        up = p / m; want = f * n
        printf "  %s: nyxpack %.2fx as fast (goal %.1f * %d = %.2fx: %s)\n", l, up, f, n, want,
               (up >= want ? "met" : "MISSED") }'
}

# level_sizes DIR DEFAULT_SIZE: one pack at levels 1, 9 and 12 beside the default's.
level_sizes() {
    local dir="$1" default_size="$2" level size t0 t1
    for level in 1 9 12; do
        t0=$EPOCHREALTIME
        "$nyxpack" pack "$dir" --config "$config" -o "$work/level$level.bin" --level "$level" >/dev/null
        t1=$EPOCHREALTIME
        size=$(stat -c %s "$work/level$level.bin")
        echo "  nyxpack --level $level: $(mib_of "$size") MiB" \
             "($(awk -v a="$size" -v b="$default_size" 'BEGIN { printf "%+.2f", 100 * (a - b) / b }') % against the default level)" \
             "in $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }') s"
        rm -f "$work/level$level.bin"
    done
}

# before_size DEFAULT_SIZE OUTPUT: the size against the nyxpack before when given (its output is
# the default step's output of that build).
before_size() {
    local default_size="$1" before_out="$2" size
    [[ -n "$before" ]] || return 0
    size=$(stat -c %s "$before_out")
    echo "  package size against the nyxpack before:" \
         "$(awk -v a="$default_size" -v b="$size" 'BEGIN { printf "%+.3f", 100 * (a - b) / b }') % ($default_size against $size bytes)"
}

# pack_dataset NAME DIR FACTOR PEER_LABEL PEER_CMD PIGZ_LABEL PIGZ_CMD: nyxpack (and the one
# before), the one-core peer and its pigz form (when installed) packing DIR; the peers write
# $work/peer.gz and $work/pigz.gz. The goal is FACTOR * processors against the one-core peer.
pack_dataset() {
    local name="$1" dir="$2" factor="$3" bytes
    bytes=$(raw_bytes "$dir")
    step_labels=() step_outputs=() step_commands=()
    add_step "nyxpack pack" "$work/pack.bin" "'$nyxpack' pack '$dir' --config '$config' -o '$work/pack.bin'"
    add_step "$4" "$work/peer.gz" "$5"
    if [[ $have_pigz == 1 ]]; then
        add_step "$6" "$work/pigz.gz" "$7"
    fi
    if [[ -n "$before" ]]; then
        add_step "nyxpack pack (before)" "$work/before.bin" "'$before' pack '$dir' --config '$config' -o '$work/before.bin'"
    fi
    run_steps "$name" "$bytes"
    goal "$name against ${4%% (*}" 0 1 "$factor"
    level_sizes "$dir" "$result_0_size"
    before_size "$result_0_size" "$work/before.bin"
    rm -f "$work/pack.bin" "$work/peer.gz" "$work/pigz.gz" "$work/before.bin"
}

# pack_folder NAME DIR: pack_dataset against tar -czf and tar with pigz.
pack_folder() {
    pack_dataset "$1" "$2" 0.5 "tar -czf (gzip -6, one core)" "tar -czf '$work/peer.gz' -C '$2' ." \
        "tar -I pigz ($cpus threads)" "tar -I pigz -cf '$work/pigz.gz' -C '$2' ."
}

# ---- 1/3: the 280-file dataset ---------------------------------------------------------------

echo
echo "== 1/3: pack of many files (4 KiB to 8 MiB), against tar -czf =="
raw="$work/files"
python3 "$here/make_dataset.py" files "$raw" "$work/files-game" --min-mib "$files_mib"
rm -rf "$work/files-game"
pack_folder "files" "$raw"
rm -rf "$raw"

# ---- 2/3: 20,000 small files -----------------------------------------------------------------

echo
echo "== 2/3: pack of $small_count small files (0.5 to 16 KiB), against tar -czf =="
small="$work/small"
python3 - "$here" "$small" "$small_count" <<'EOF'
import os, random, sys
sys.path.insert(0, sys.argv[1])
import make_dataset as md
out, count = sys.argv[2], int(sys.argv[3])
rng = random.Random(20262)
content = md.Content(rng)
folders = ["scripts/ch%02d" % c for c in range(40)] + ["text/%s" % l for l in "abcdefghij"] + \
          ["fonts", "ui/icons", "ui/layouts"]
kinds = {"text": ".txt", "random": ".bin", "mixed": ".dat"}
total = 0
for i in range(count):
    size = rng.randint(512, 16 * 1024)
    kind = rng.choices(list(kinds), weights=[70, 20, 10])[0]
    rel = os.path.join(rng.choice(folders), "f%05d%s" % (i, kinds[kind]))
    md.write(os.path.join(out, rel), content.of_kind(kind, size, rel))
    total += size
print("dataset: %d files, %.1f MiB" % (count, total / md.MIB))
EOF
pack_folder "small files" "$small"
rm -rf "$small"

# ---- 3/3: one 512 MiB entry ------------------------------------------------------------------

echo
echo "== 3/3: pack of one ${single_mib} MiB entry, against gzip -6 =="
single="$work/single"
python3 "$here/make_dataset.py" single "$single/game_data.pak" --mib "$single_mib"
file="$single/game_data.pak"
pack_dataset "single entry" "$single" 0.3 "gzip -6 (one core)" "gzip -6 -c '$file' >'$work/peer.gz'" \
    "pigz -6 ($cpus threads)" "pigz -6 -c '$file' >'$work/pigz.gz'"
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
