#!/usr/bin/env bash
# Resident size of the running window over a long period of process churn: one PulseVorix window on each
# live page (Processes, Ports, Agent sessions, Memory) beside GNOME System Monitor, while a script starts
# short processes (`true`) at a steady rate and thousands of sleeping processes stay. Every minute the
# resident size of each is written to a CSV file and printed; at the end (or when the script is
# interrupted) it prints, for each, the size after the first 10 minutes, the size at the end and the
# growth per hour fitted over the samples after those 10 minutes.
#
#   bench/window_soak.sh [minutes] [sleeping processes] [short processes per second] [csv file]
#     (defaults: 120, 5000, 50, ./window-soak.csv)
#
# Needs the target pv_bench_window_hold (build/bench); GNOME System Monitor is left out when it is not
# installed (apt-get install gnome-system-monitor). To compare in the same run, PV_WINDOW_HOLD_BEFORE
# names the pv_bench_window_hold of another build, and PV_SOAK_TUNABLES a GLIBC_TUNABLES setting for
# this build's allocator; each adds windows on the Processes and Memory pages. To keep its processes away
# from the rest of a busy machine, and the machine's from it, run it in a process namespace of its own,
# with the display started outside it (an X server inside cannot see the others' lock files):
#   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- unshare --pid --fork --mount-proc \
#       bench/window_soak.sh Runs under its own Xvfb and session bus when DISPLAY
# is unset, and keeps the program's stores in a private folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-120}
sleepers=${2:-5000}
rate=${3:-50}
csv=$(realpath -m "${4:-window-soak.csv}")
hold=${PV_WINDOW_HOLD:-$root/build/bench/pv_bench_window_hold}
for v in "$minutes" "$sleepers" "$rate"; do
    [[ $v =~ ^[0-9]+$ ]] || { echo "minutes, processes and rate are whole numbers" >&2; exit 1; }
done
((sleepers <= 20000 && rate <= 1000)) || { echo "at most 20000 sleeping and 1000 short processes a second" >&2; exit 1; }
[[ -x $hold ]] || { echo "not built: $hold" >&2; exit 1; }
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$minutes" "$sleepers" "$rate" "$csv"
fi

work=$(mktemp -d)
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
names=()
pids=()
groups=()

summary() {
    python3 - "$csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1])))
if len(rows) < 2:
    sys.exit(0)
head, data = rows[0], [[float(v) for v in r] for r in rows[1:]]
print(f"{'process':<34} {'MiB at 10 min':>14} {'MiB at end':>11} {'MiB per hour after 10 min':>26}")
for c in range(1, len(head)):
    late = [(r[0], r[c]) for r in data if r[0] >= 10 and r[c] > 0]
    if not late:
        continue
    slope = 0.0
    if len(late) >= 3:
        mx = sum(x for x, _ in late) / len(late)
        my = sum(y for _, y in late) / len(late)
        sxx = sum((x - mx) ** 2 for x, _ in late)
        slope = sum((x - mx) * (y - my) for x, y in late) / sxx * 60 if sxx > 0 else 0.0
    print(f"{head[c]:<34} {late[0][1]:>14.1f} {late[-1][1]:>11.1f} {slope:>26.2f}")
print(f"({data[-1][0]:.0f} minutes measured)")
PY
}

cleanup() {
    for pid in "${pids[@]}" "${groups[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    summary
}
trap cleanup EXIT
trap 'exit 0' INT TERM

# Sleeping processes, then the churn: `rate` short processes every second.
setsid bash -c "for i in \$(seq $sleepers); do sleep 1000000 & done; wait" >/dev/null 2>&1 &
groups+=($!)
setsid bash -c "while :; do for i in \$(seq $rate); do /bin/true & done; wait; sleep 1; done" \
    >/dev/null 2>&1 &
groups+=($!)
sleep 5

for page in Processes Ports "Agent sessions" Memory; do
    setsid "$hold" "$page" shown >/dev/null 2>&1 &
    names+=("PulseVorix $page")
    pids+=($!)
done
for page in Processes Memory; do
    if [[ -n ${PV_WINDOW_HOLD_BEFORE:-} ]]; then
        setsid "$PV_WINDOW_HOLD_BEFORE" "$page" shown >/dev/null 2>&1 &
        names+=("other build $page")
        pids+=($!)
    fi
    if [[ -n ${PV_SOAK_TUNABLES:-} ]]; then
        GLIBC_TUNABLES=$PV_SOAK_TUNABLES setsid "$hold" "$page" shown >/dev/null 2>&1 &
        names+=("tunables $page")
        pids+=($!)
    fi
done
if command -v gnome-system-monitor >/dev/null; then
    setsid gnome-system-monitor >/dev/null 2>&1 &
    names+=("GNOME System Monitor")
    pids+=($!)
fi

(IFS=,; echo "minute,${names[*]}") >"$csv"
start=$(date +%s)
for ((minute = 0; minute <= minutes; ++minute)); do
    line=$minute
    for pid in "${pids[@]}"; do
        line+=,$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    done
    echo "$line" >>"$csv"
    echo "$line"
    ((minute == minutes)) && break
    delay=$((start + (minute + 1) * 60 - $(date +%s)))
    ((delay > 0)) && sleep "$delay"
done
