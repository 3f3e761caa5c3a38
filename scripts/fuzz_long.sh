#!/usr/bin/env bash
# A long fuzzing session: every target in parallel for the given number of seconds, each
# growing its own corpus in build-fuzz/long/<target>/corpus from the seed corpus. Run
# scripts/fuzz.sh first (it builds the targets). Findings land in build-fuzz/long/<target>/.
# Usage: bash scripts/fuzz_long.sh [seconds per target, default 600]
# The file-system targets (package, restore) get two processes each, the others one: seven
# cores in all.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
bin="$root/build-fuzz/fuzz"

# Every input lays out a sandbox folder; a memory-backed temporary folder makes that cheaper.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

declare -A workers=([package]=2 [restore]=2 [config]=1 [stylesheet]=1 [steamlibrary]=1 [journal]=1)
pids=()
for name in "${!workers[@]}"; do
    out="$root/build-fuzz/long/$name"
    mkdir -p "$out/corpus"
    seeds=("$root/fuzz/corpus/$name")
    [[ $name == package ]] && seeds+=("$root/build-fuzz/fuzz/seeds/package")
    dict=()
    [[ -f $root/fuzz/dict/$name.dict ]] && dict=(-dict="$root/fuzz/dict/$name.dict")
    n=${workers[$name]}
    (cd "$out" && exec "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -jobs="$n" -workers="$n" -print_final_stats=1 -artifact_prefix="$out/" "${dict[@]}" \
        "$out/corpus" "${seeds[@]}" >"$out/session.log" 2>&1) &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for name in "${!workers[@]}"; do
    out="$root/build-fuzz/long/$name"
    echo "== $name: corpus $(ls "$out/corpus" | wc -l) inputs," \
        "findings: $(ls "$out" | grep -cE '^(crash|leak|timeout|oom|slow-unit)-' || true)"
    grep -h -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$out"/fuzz-*.log 2>/dev/null || true
done
exit $status
