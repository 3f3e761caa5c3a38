#!/usr/bin/env bash
# Install throughput and memory of `nyxpack install`, measured side by side with tar and cp.
# Usage: bash bench/install_throughput.sh        (from the repo root, after scripts/build.sh)
#   NYXPACK=path      nyxpack binary to measure (default build/bin/nyxpack)
#   BENCH_DIR=path    work folder (default: a new folder under ${TMPDIR:-/tmp}, removed at the end)
#   BENCH_KEEP=1      keep the work folder
#   BENCH_RUNS=n      runs of each measured step (default 3; the median is reported)
#   BENCH_SYNC_END=0  leave the final sync out of the measured time (default: in)
#   BENCH_WORKLOADS="files small single"   the workloads to run (default all three, in order)
#   NYXPACK_BEFORE=path  another nyxpack (an older build) measured beside it in the small-file
#                     workload, on the same data in the same run
#
# First: a dataset of >= 300 MiB in >= 250 files (text-like, random and mixed content, nested
# folders, 4 KiB to 8 MiB). Each run of each step starts after `sync`; the time is the wall time
# of the whole command plus a final `sync` (so data written but not yet on disk is paid for by
# the step that wrote it). Steps:
#   (a) nyxpack install, EnableBackup on, into a game folder already holding half of the paths
#   (b) tar -xzf of a tar.gz (default gzip level) of the same files into an empty folder
#   (c) cp -r of the same files into an empty folder
# Throughput = MiB of raw file data / seconds. Peak RSS comes from /usr/bin/time -v.
# Second: many small files, as translation patches are: 20,000 files of 0.5-16 KiB (text-like
# and random), half of them already in the game. nyxpack install with backups into a fresh copy
# of the game against `tar -xzf` of the same files into a fresh copy (overwriting the same
# half, no backups); each followed by `sync`, best of $runs, with the ratio of the times.
# Third: a package of one 512 MiB entry (mixed content): nyxpack install into a folder holding
# only the game's executable against cp -r of the same file into an empty folder, BENCH_RUNS
# times each in turn; the install's peak RSS is reported against the goal of 64 MiB.
set -euo pipefail

root="$(pwd)"
nyxpack="${NYXPACK:-$root/build/bin/nyxpack}"
runs="${BENCH_RUNS:-3}"
sync_end="${BENCH_SYNC_END:-1}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

[[ -x "$nyxpack" ]] || { echo "bench: no nyxpack at $nyxpack (run scripts/build.sh first)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "bench: /usr/bin/time is missing (bash scripts/deps.sh)" >&2; exit 1; }
[[ -f "$root/demo/config.json" ]] || { echo "bench: run from the repo root" >&2; exit 1; }

# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
bench_work_dir bench
echo "nyxpack:     $nyxpack"

# The configuration: the demo's, with EnableBackup on and the package inside the carrier.
config="$work/config.json"
python3 - "$root/demo/config.json" "$config" <<'EOF'
import json, sys
cfg = json.load(open(sys.argv[1], encoding="utf-8"))
cfg.setdefault("general", {}).update({"EnableBackup": True, "trueFile_falseFolder": True})
json.dump(cfg, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False, indent=2)
EOF
exe_name="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["constants"]["GameExecutable"])' "$config")"

# ---- helpers ---------------------------------------------------------------------------------

source "$root/bench/measure.sh"

workloads="${BENCH_WORKLOADS:-files small single}"
wants() { [[ " $workloads " == *" $1 "* ]]; }
before="${NYXPACK_BEFORE:-}"
[[ -z "$before" || -x "$before" ]] || { echo "bench: no nyxpack at $before (NYXPACK_BEFORE)" >&2; exit 1; }

# check_install RAW TARGET BINARY: the installed files are the dataset's and verify agrees.
check_install() {
    local mismatch
    mismatch=$(diff -rq "$1" "$2" | grep -v "^Only in $2" || true)
    if [[ -n "$mismatch" ]]; then
        printf '%s\n' "$mismatch" | head -n 20 >&2
        echo "bench: the installed files differ from the dataset" >&2
        exit 1
    fi
    "$3" verify --game-dir "$2" --config "$config" >"$work/verify.log" 2>&1 || {
        echo "bench: nyxpack verify failed after the install:" >&2
        tail -n 20 "$work/verify.log" >&2
        exit 1
    }
}

# ---- first: many files ----------------------------------------------------------------------

if wants files; then
echo
echo "== 1/3: install of many files, against tar -xzf and cp -r =="
raw="$work/raw"
game="$work/game-pristine"
python3 "$here/make_dataset.py" files "$raw" "$game" --exe "$exe_name"
bytes=$(raw_bytes "$raw")
files=$(find "$raw" -type f | wc -l)
mib=$(mib_of "$bytes")

echo "packing (not measured against the peers) ..."
measure "nyxpack pack" "$work/pack.log" "$nyxpack" pack "$raw" --config "$config" -o "$work/carrier.bin"
pack_secs=$SECS pack_rss=$RSS_KB
echo "tar -czf (not measured) ..."
tar -czf "$work/raw.tar.gz" -C "$raw" .
carrier_bytes=$(stat -c %s "$work/carrier.bin")
targz_bytes=$(stat -c %s "$work/raw.tar.gz")
echo "package: $(mib_of "$carrier_bytes") MiB in ${pack_secs}s (peak RSS $((pack_rss / 1024)) MiB);" \
     "tar.gz: $(mib_of "$targz_bytes") MiB; raw: $mib MiB in $files files"

install_secs=() install_rss=() tar_secs=() tar_rss=() cp_secs=() cp_rss=()
for ((run = 1; run <= runs; run++)); do
    echo "run $run/$runs ..."

    # (a) nyxpack install over a fresh copy of the game folder (the copy is set-up, not timed)
    target="$work/game-run"
    rm -rf "$target"
    cp -a "$game" "$target"
    measure "nyxpack install" "$work/install.log" \
        "$nyxpack" install "$work/carrier.bin" --game-exe "$target/$exe_name" --config "$config"
    install_secs+=("$SECS") install_rss+=("$RSS_KB")
    if ((run == 1)); then  # the install must be right for its time to mean anything
        check_install "$raw" "$target" "$nyxpack"
    fi
    rm -rf "$target"

    # (b) tar -xzf into an empty folder
    target="$work/tar-run"
    rm -rf "$target"
    mkdir "$target"
    measure "tar -xzf" "$work/tar.log" tar -xzf "$work/raw.tar.gz" -C "$target"
    tar_secs+=("$SECS") tar_rss+=("$RSS_KB")
    rm -rf "$target"

    # (c) cp -r into an empty folder
    target="$work/cp-run"
    rm -rf "$target"
    mkdir "$target"
    measure "cp -r" "$work/cp.log" cp -r "$raw/." "$target/"
    cp_secs+=("$SECS") cp_rss+=("$RSS_KB")
    rm -rf "$target"
done

i_s=$(median "${install_secs[@]}") t_s=$(median "${tar_secs[@]}") c_s=$(median "${cp_secs[@]}")
i_r=$(rate "$bytes" "$i_s") t_r=$(rate "$bytes" "$t_s") c_r=$(rate "$bytes" "$c_s")
echo
echo "Results: $mib MiB of raw data in $files files, median of $runs runs" \
     "(final sync $([[ "$sync_end" == 1 ]] && echo included || echo excluded))"
printf '  %-40s %9s %10s %14s   %s\n' "step" "median s" "MiB/s" "peak RSS MiB" "all runs (s)"
printf '  %-40s %9s %10s %14s   %s\n' "(a) nyxpack install, backups on" "$i_s" "$i_r" \
    "$(($(maximum "${install_rss[@]}") / 1024))" "${install_secs[*]}"
printf '  %-40s %9s %10s %14s   %s\n' "(b) tar -xzf" "$t_s" "$t_r" \
    "$(($(maximum "${tar_rss[@]}") / 1024))" "${tar_secs[*]}"
printf '  %-40s %9s %10s %14s   %s\n' "(c) cp -r" "$c_s" "$c_r" \
    "$(($(maximum "${cp_rss[@]}") / 1024))" "${cp_secs[*]}"
echo "  throughput ratio install/tar: $(awk -v a="$i_r" -v b="$t_r" 'BEGIN { printf "%.2f", a / b }')" \
     "   install/cp: $(awk -v a="$i_r" -v b="$c_r" 'BEGIN { printf "%.2f", a / b }')   (above 1 = install faster)"
echo "  install peak RSS: $(($(maximum "${install_rss[@]}") / 1024)) MiB (highest of the runs;" \
     "runs: $(printf '%s ' "${install_rss[@]}")KiB)"
echo "  (install also writes $(($(find "$game" -type f | wc -l) - 1)) backups of the files it replaces;" \
     "tar and cp write into empty folders)"

rm -rf "$raw" "$game" "$work/carrier.bin" "$work/raw.tar.gz"
fi

# ---- second: many small files ----------------------------------------------------------------

best() { printf '%s\n' "$@" | sort -g | head -n 1; }

if wants small; then
echo
echo "== 2/3: install of 20,000 small files with backups, against tar -xzf, each into a copy of the game =="
raw="$work/small-raw"
game="$work/small-game"
python3 "$here/make_dataset.py" small "$raw" "$game" --exe "$exe_name"
bytes=$(raw_bytes "$raw")
files=$(find "$raw" -type f | wc -l)
echo "packing (not measured) ..."
"$nyxpack" pack "$raw" --config "$config" -o "$work/small.bin" >"$work/pack-small.log" 2>&1 || {
    tail -n 20 "$work/pack-small.log" >&2
    exit 1
}
tar -czf "$work/small.tar.gz" -C "$raw" .

# One timed run of each into its own fresh copy of the game (the copies are set-up, not timed),
# taken in turns so that a busy moment of the machine falls on all of them alike.
small_install=() small_before=() small_tar=()
for ((run = 1; run <= runs; run++)); do
    echo "run $run/$runs ..."
    target="$work/small-run"
    rm -rf "$target" && cp -a "$game" "$target"
    measure "nyxpack install (small files)" "$work/install-small.log" \
        "$nyxpack" install "$work/small.bin" --game-exe "$target/$exe_name" --config "$config"
    small_install+=("$SECS")
    if ((run == 1)); then check_install "$raw" "$target" "$nyxpack"; fi
    if [[ -n "$before" ]]; then
        rm -rf "$target" && cp -a "$game" "$target"
        measure "before: nyxpack install (small files)" "$work/install-small-before.log" \
            "$before" install "$work/small.bin" --game-exe "$target/$exe_name" --config "$config"
        small_before+=("$SECS")
    fi
    rm -rf "$target" && cp -a "$game" "$target"
    measure "tar -xzf (small files)" "$work/tar-small.log" tar -xzf "$work/small.tar.gz" -C "$target"
    small_tar+=("$SECS")
    rm -rf "$target"
done
s_i=$(best "${small_install[@]}") s_t=$(best "${small_tar[@]}")
echo
echo "Results: $files files, $(mib_of "$bytes") MiB, $(($(find "$game" -type f | wc -l) - 1)) of them" \
     "already in the game; best of $runs runs (final sync $([[ "$sync_end" == 1 ]] && echo included || echo excluded))"
printf '  %-44s %8s   %s\n' "step" "best s" "all runs (s)"
printf '  %-44s %8s   %s\n' "nyxpack install, backups on" "$s_i" "${small_install[*]}"
if [[ -n "$before" ]]; then
    s_b=$(best "${small_before[@]}")
    printf '  %-44s %8s   %s\n' "nyxpack install, backups on (NYXPACK_BEFORE)" "$s_b" "${small_before[*]}"
fi
printf '  %-44s %8s   %s\n' "tar -xzf" "$s_t" "${small_tar[*]}"
echo "  time ratio install/tar: $(awk -v a="$s_i" -v b="$s_t" 'BEGIN { printf "%.2f", a / b }')" \
     "(goal <= 1.00)$([[ -n "$before" ]] && awk -v a="$s_b" -v b="$s_t" \
        'BEGIN { printf "   NYXPACK_BEFORE/tar: %.2f", a / b }')"
rm -rf "$raw" "$game" "$work/small.bin" "$work/small.tar.gz"
fi

# ---- third: one 512 MiB entry ----------------------------------------------------------------

if wants single; then
echo
echo "== 3/3: one 512 MiB entry =="
big="$work/big"
python3 "$here/make_dataset.py" single "$big/$(basename "$exe_name" .exe)_data.pak" --mib 512
measure "nyxpack pack (512 MiB)" "$work/pack-big.log" "$nyxpack" pack "$big" --config "$config" -o "$work/big.bin"
echo "package: $(mib_of "$(stat -c %s "$work/big.bin")") MiB, packed in ${SECS}s (peak RSS $((RSS_KB / 1024)) MiB)"
big_secs=() big_rss=() bigcp_secs=()
for ((run = 1; run <= runs; run++)); do
    echo "run $run/$runs ..."
    target="$work/big-game"
    rm -rf "$target"
    mkdir -p "$target"
    printf '#!/bin/sh\necho benchmark game\n' >"$target/$exe_name"
    measure "nyxpack install (512 MiB)" "$work/install-big.log" \
        "$nyxpack" install "$work/big.bin" --game-exe "$target/$exe_name" --config "$config"
    big_secs+=("$SECS") big_rss+=("$RSS_KB")
    if ! cmp -s "$big/$(basename "$exe_name" .exe)_data.pak" "$target/$(basename "$exe_name" .exe)_data.pak"; then
        echo "bench: the installed 512 MiB file differs from its source" >&2
        exit 1
    fi
    rm -rf "$target"
    target="$work/big-cp"
    rm -rf "$target"
    mkdir "$target"
    measure "cp -r (512 MiB)" "$work/cp-big.log" cp -r "$big/." "$target/"
    bigcp_secs+=("$SECS")
    rm -rf "$target"
done
b_s=$(median "${big_secs[@]}") bc_s=$(median "${bigcp_secs[@]}")
b_r=$(rate $((512 * 1048576)) "$b_s") bc_r=$(rate $((512 * 1048576)) "$bc_s")
big_peak=$(maximum "${big_rss[@]}")
echo
echo "Results: one 512 MiB entry, median of $runs runs"
printf '  %-40s %9s %10s   %s\n' "step" "median s" "MiB/s" "all runs (s)"
printf '  %-40s %9s %10s   %s\n' "(a) nyxpack install" "$b_s" "$b_r" "${big_secs[*]}"
printf '  %-40s %9s %10s   %s\n' "(c) cp -r" "$bc_s" "$bc_r" "${bigcp_secs[*]}"
echo "  throughput ratio install/cp: $(awk -v a="$b_r" -v b="$bc_r" 'BEGIN { printf "%.2f", a / b }')" \
     "(goal >= 0.5: $(awk -v a="$b_r" -v b="$bc_r" 'BEGIN { print (a / b >= 0.5 ? "met" : "MISSED") }'))"
echo "  install peak RSS $((big_peak / 1024)) MiB (goal <= 64 MiB: $( ((big_peak <= 64 * 1024)) && echo met || echo MISSED))"
fi
