#!/usr/bin/env bash
# The minimal trial of the shell start-up diagnosis against the bare shell it runs: rounds of five trials
# (each from just before the launch to the start marker) interleaved with five hyperfine runs of
# "zsh -f -l -i -c exit" in the same minimal environment, then the medians of both; and the longest turn of
# the GUI thread while the sheet measures.
#   bench/shell_startup.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
bench="$(realpath "${1:-build}")/bench/pv_bench_shell_startup"
rounds=${ROUNDS:-8}
trials="$(mktemp)"; bare="$(mktemp)"
trap 'rm -f "$trials" "$bare" "$bare.json"' EXIT
for _ in $(seq "$rounds"); do
    "$bench" trials 5 | awk '{ print $1 }' >> "$trials"
    ( cd "$HOME" && env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin TERM=xterm-256color LANG=C LC_ALL=C \
        hyperfine -N --style none --warmup 1 --runs 5 --export-json "$bare.json" '/bin/zsh -f -l -i -c exit' \
        > /dev/null )
    # The run times listed under "times", in seconds.
    tr -d ' \n' < "$bare.json" | sed 's/.*"times":\[\([^]]*\)\].*/\1/' | tr ',' '\n' \
        | awk '{ printf "%.3f\n", $1 * 1000 }' >> "$bare"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.2f ms (n=%d, min %.2f, max %.2f)\n", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), NR, v[1], v[NR] }'; }
echo "minimal trial to start marker: $(median "$trials")"
echo "zsh -f -l -i -c exit (hyperfine): $(median "$bare")"
"$bench" sheet 20
