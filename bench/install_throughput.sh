#!/usr/bin/env bash
# Install throughput and memory of `nyxpack install`, measured side by side with tar and cp.
# Usage: bash bench/install_throughput.sh        (from the repo root, after scripts/build.sh)
#   NYXPACK=path      nyxpack binary to measure (default build/bin/nyxpack)
#   BENCH_DIR=path    work folder (default: a new folder under ${TMPDIR:-/tmp}, removed at the end)
#   BENCH_KEEP=1      keep the work folder
#   BENCH_RUNS=n      runs of each measured step (default 3; the median is reported)
#   BENCH_SYNC_END=0  leave the final sync out of the measured time (default: in)
#
# First: a dataset of >= 300 MiB in >= 250 files (text-like, random and mixed content, nested
# folders, 4 KiB to 8 MiB). Each run of each step starts after `sync`; the time is the wall time
# of the whole command plus a final `sync` (so data written but not yet on disk is paid for by
# the step that wrote it). Steps:
#   (a) nyxpack install, EnableBackup on, into a game folder already holding half of the paths
#   (b) tar -xzf of a tar.gz (default gzip level) of the same files into an empty folder
#   (c) cp -r of the same files into an empty folder
# Throughput = MiB of raw file data / seconds. Peak RSS comes from /usr/bin/time -v.
# Second: a package of one 512 MiB entry (mixed content): nyxpack install into a folder holding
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

# ---- first: many files ----------------------------------------------------------------------

echo
echo "== 1/2: install of many files, against tar -xzf and cp -r =="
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
        mismatch=$(diff -rq "$raw" "$target" | grep -v "^Only in $target" || true)
        if [[ -n "$mismatch" ]]; then
            printf '%s\n' "$mismatch" | head -n 20 >&2
            echo "bench: the installed files differ from the dataset" >&2
            exit 1
        fi
        "$nyxpack" verify --game-dir "$target" --config "$config" >"$work/verify.log" 2>&1 || {
            echo "bench: nyxpack verify failed after the install:" >&2
            tail -n 20 "$work/verify.log" >&2
            exit 1
        }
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

# ---- second: one 512 MiB entry ---------------------------------------------------------------

echo
echo "== 2/2: one 512 MiB entry =="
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
