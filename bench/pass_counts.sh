#!/usr/bin/env bash
# System calls and allocations per process of a steady full sampling pass, at the machine's own process
# count and with sleeping processes added up to about 1,150, 3,600 and 5,100.
#
#   bench/pass_counts.sh [benchmark executable]
#
# Runs the benchmark's BM_SteadyPasses under `strace -c` once with 2 and once with 12 steady passes after
# the first one; the difference of the two totals is the system calls of ten steady passes (the start-up,
# the first pass and the sleeping processes' start cancel out). strace follows only the benchmark's own
# thread, never the sleeping children. Allocations are counted by the benchmark itself (operator new).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/pv_bench_workload_sampler}
if [[ ! -x $bench ]]; then
    echo "benchmark not found: $bench (build the target pv_bench_workload_sampler)" >&2
    exit 1
fi
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# total system calls of one run, and its console line
run() { # run <size> <passes>
    local line
    line=$(strace -c -o "$work/calls" "$bench" --benchmark_filter="^BM_SteadyPasses/$1/$2/" 2>/dev/null | grep '^BM_SteadyPasses')
    echo "$(awk '$NF == "total" { print $4 }' "$work/calls") $line"
}

printf '%-8s %10s %22s %20s\n' "target" "processes" "system calls/process" "allocations/process"
for size in 0 1150 3600 5100; do
    read -r few _ <<<"$(run "$size" 2)"
    read -r many line <<<"$(run "$size" 12)"
    processes=$(grep -o 'processes=[0-9.k]*' <<<"$line" | cut -d= -f2)
    allocations=$(grep -o 'allocs_per_process=[0-9.]*' <<<"$line" | cut -d= -f2)
    awk -v s="$size" -v f="$few" -v m="$many" -v p="$processes" -v a="$allocations" 'BEGIN {
        if (p ~ /k$/) { sub(/k$/, "", p); p *= 1000 }
        printf "%-8s %10.0f %22.2f %20.2f\n", (s == 0 ? "as is" : s), p, (m - f) / 10 / p, a }'
done
