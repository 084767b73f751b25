#!/usr/bin/env bash
# Processor time per process of a full sampling pass of PulseVorix beside
# `ps -e -o pid,ppid,uid,rss,time,stat,comm`, at the machine's own process count and with sleeping
# processes added up to about 1,150, 3,600, 5,100 and 10,100, within a descriptor limit of 20,000; the
# cost of each added process; the cost per process at 10,100 against 5,100; and the descriptors the
# sampler keeps and the kernel memory they pin, per process.
#
#   bench/compare_ps.sh [benchmark executable] [repetitions]
#
# The benchmark executable defaults to build/bench/pv_bench_workload_sampler (the default preset builds it
# with optimisation). The benchmark runs ps once after every pass, from a helper started before the
# sampler, so both are measured side by side under the same load; on a busy machine read the ratios. Each
# size is repeated (default 3) and the medians are shown; the cost of each added process is also shown
# in units of what ps spent per process at the same time, which cancels a change of load between sizes.
# The benchmark starts and ends the sleeping processes itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/pv_bench_workload_sampler}
repetitions=${2:-3}
if [[ ! -x $bench ]]; then
    echo "benchmark not found: $bench (build the target pv_bench_workload_sampler)" >&2
    exit 1
fi
if ! [[ $repetitions =~ ^[0-9]+$ ]] || ((repetitions < 1 || repetitions > 50)); then
    echo "repetitions must be a whole number from 1 to 50" >&2
    exit 1
fi

out=$("$bench" --benchmark_filter='BM_FullPass/' --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true 2>/dev/null)

awk '
function num(v,   m) { m = 1; if (v ~ /k$/) m = 1e3; else if (v ~ /M$/) m = 1e6; sub(/[kM]$/, "", v); return v * m }
# With repetitions the medians; a single repetition reports its one run under the plain name.
$1 ~ /^BM_FullPass\/[0-9]+\// && ($1 ~ /_median$/ || $1 !~ /_(mean|median|stddev|cv)$/) {
    split($1, part, "/"); size = part[2]
    for (i = 1; i <= NF; i++) if (split($i, kv, "=") == 2) value[size, kv[1]] = num(kv[2])
    sizes[++n] = size
}
END {
    printf "%-8s %10s %12s %14s %8s %12s %12s %10s %12s\n", "target", "processes", "us/process", "ps us/process", "ratio", "allocs/proc", "us/pass", "fds/proc", "kernel KiB/proc"
    for (i = 1; i <= n; i++) {
        s = sizes[i]
        printf "%-8s %10.0f %12.2f %14.2f %8.3f %12.2f %12.0f %10.2f %12.2f\n", (s == 0 ? "as is" : s), value[s, "processes"],
            value[s, "cpu_us_per_process"], value[s, "ps_us_per_process"], value[s, "ratio_to_ps"],
            value[s, "allocs_per_process"], value[s, "cpu_us_per_pass"], value[s, "kept_fds_per_process"],
            value[s, "kernel_kib_per_process"]
    }
    if ((5100, "processes") in value && (10100, "processes") in value) {
        printf "per process at 10,100 against 5,100: %.2fx (in ps units: %.2fx)\n",
            value[10100, "cpu_us_per_process"] / value[5100, "cpu_us_per_process"],
            value[10100, "ratio_to_ps"] / value[5100, "ratio_to_ps"]
    }
    if ((1150, "processes") in value && (3600, "processes") in value && (5100, "processes") in value) {
        low = (value[3600, "cpu_us_per_pass"] - value[1150, "cpu_us_per_pass"]) / (value[3600, "processes"] - value[1150, "processes"])
        high = (value[5100, "cpu_us_per_pass"] - value[3600, "cpu_us_per_pass"]) / (value[5100, "processes"] - value[3600, "processes"])
        printf "cost per added process: %.1f us (1,150 -> 3,600), %.1f us (3,600 -> 5,100), %.2fx\n", low, high, high / low
        # The sizes run one after the other, so a change of load between them shows in the figure above.
        # Measured in what ps spent per process at the same time, the drift cancels out.
        for (i = 1; i <= 3; i++) {
            s = i == 1 ? 1150 : (i == 2 ? 3600 : 5100)
            unit[s] = value[s, "cpu_us_per_pass"] / value[s, "ps_us_per_process"]
        }
        low = (unit[3600] - unit[1150]) / (value[3600, "processes"] - value[1150, "processes"])
        high = (unit[5100] - unit[3600]) / (value[5100, "processes"] - value[3600, "processes"])
        printf "the same in ps processes: %.3f (1,150 -> 3,600), %.3f (3,600 -> 5,100), %.2fx\n", low, high, high / low
    }
}' <<<"$out"
