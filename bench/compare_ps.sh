#!/usr/bin/env bash
# Processor time per process: one full sampling pass of PulseVorix beside
# `ps -e -o pid,ppid,uid,rss,time,stat,comm`, measured side by side in one run on this machine.
#
#   bench/compare_ps.sh [benchmark executable] [ps runs]
#
# The benchmark executable defaults to build/bench/pv_bench_workload_sampler (configure with
# -DCMAKE_BUILD_TYPE=Release or RelWithDebInfo and build the target pv_bench_workload_sampler first).
# ps is timed through the shell's `times` (user + system time of the finished children), the sampler
# through getrusage inside the benchmark; both are divided by the processes each run saw. ps is timed
# before and after the benchmark and the two figures averaged, so a change of load during the run shows.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/pv_bench_workload_sampler}
runs=${2:-200}
if [[ ! -x $bench ]]; then
    echo "benchmark not found: $bench (build the target pv_bench_workload_sampler)" >&2
    exit 1
fi
if ! [[ $runs =~ ^[0-9]+$ ]] || ((runs < 1 || runs > 100000)); then
    echo "ps runs must be a whole number from 1 to 100000" >&2
    exit 1
fi

# "1m2.500s" -> microseconds
micros() { awk -v t="$1" 'BEGIN { split(t, p, "m"); sub("s", "", p[2]); printf "%.0f", (p[1] * 60 + p[2]) * 1e6 }'; }

# Microseconds of processor time per listed process over `runs` runs of ps.
ps_per_process() {
    local before after line user system
    before=$(ps -e --no-headers | wc -l)
    line=$( (
        for ((i = 0; i < runs; i++)); do ps -e -o pid,ppid,uid,rss,time,stat,comm >/dev/null; done
        times
    ) | tail -n 1)
    after=$(ps -e --no-headers | wc -l)
    read -r user system <<<"$line"
    awk -v u="$(micros "$user")" -v s="$(micros "$system")" -v r="$runs" -v n="$(((before + after) / 2))" \
        'BEGIN { printf "%.2f", (u + s) / r / n }'
}

counter() { # counter <benchmark name> <counter name> from the benchmark's console output
    awk -v name="$1" -v key="$2" '$1 == name { for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) { sub(key "=", "", $i); print $i } }' <<<"$bench_out"
}

echo "ps runs: $runs, processes listed: $(ps -e --no-headers | wc -l)"
ps_first=$(ps_per_process)
bench_out=$("$bench" --benchmark_filter='BM_FullPass$|BM_FullPassWithSocketRescan|BM_ScopedPass16' 2>/dev/null)
ps_second=$(ps_per_process)
ps_mean=$(awk -v a="$ps_first" -v b="$ps_second" 'BEGIN { printf "%.2f", (a + b) / 2 }')

full=$(counter BM_FullPass cpu_us_per_process)
printf '%-44s %10s\n' "processor time per process" "us"
printf '%-44s %10s   (before %s, after %s)\n' "ps -e -o pid,ppid,uid,rss,time,stat,comm" "$ps_mean" "$ps_first" "$ps_second"
printf '%-44s %10s\n' "full pass without sockets" "$full"
printf '%-44s %10s\n' "full pass with a socket rescan" "$(counter BM_FullPassWithSocketRescan cpu_us_per_process)"
printf '%-44s %10s\n' "scoped pass of 16 ids" "$(counter BM_ScopedPass16 cpu_us_per_process)"
if awk -v f="$full" -v p="$ps_mean" 'BEGIN { exit !(f <= p) }'; then
    echo "full pass within the bar (no more than ps per process)"
else
    echo "full pass ABOVE the bar (more than ps per process)"
    exit 2
fi
