#!/usr/bin/env bash
# Processor time of the running window beside top, btop, htop and GNOME System Monitor, all started
# together and measured over the same period from /proc (utime + stime of each process, its threads
# included): PulseVorix with its main window shown on the Processes page, shown on the Memory page and
# minimised, at the machine's own process count and again with sleeping processes added.
#
#   bench/window_cost.sh [seconds] [added processes ...]     (defaults: 120, then 0 and 5000)
#
# Each count of added processes is one measurement. To measure away from the rest of a busy machine, run
# it in a process namespace of its own, where every program sees only the processes started here, with
# the display started outside it (an X server inside cannot see the others' lock files):
#   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- unshare --pid --fork --mount-proc \
#       bench/window_cost.sh 120 190 5190
#
# Needs the targets pv_bench_window_hold (build/bench) and the peers that are installed (apt-get install
# btop htop gnome-system-monitor; a peer that is missing is left out). PV_WINDOW_HOLD_BEFORE may name the
# pv_bench_window_hold of another build, whose window is then measured in the same three states in the same run. Runs under its own Xvfb and session
# bus when DISPLAY is unset, and keeps the program's stores in a private folder. top runs as `top -b -d 5`;
# btop and htop run with their own defaults on a pseudo-terminal whose keyboard stays silent. openbox (apt-get
# install openbox), when present, manages the display so that a minimised window is really iconified. Each size waits 20 s before measuring, so
# start-up is not counted. Resident sizes are read at the end of each period.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
sizes=("${@:2}")
((${#sizes[@]})) || sizes=(0 5000)
hold=${PV_WINDOW_HOLD:-$root/build/bench/pv_bench_window_hold}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 10)); then echo "seconds: a whole number, at least 10" >&2; exit 1; fi
for added in "${sizes[@]}"; do
    if ! [[ $added =~ ^[0-9]+$ ]] || ((added > 20000)); then echo "added processes: 0 to 20000" >&2; exit 1; fi
done
[[ -x $hold ]] || { echo "not built: $hold" >&2; exit 1; }
if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export TERM=xterm-256color COLUMNS=160 LINES=50
# The keyboard of btop and htop: a pipe nobody writes to, held open here so their reads wait instead of
# seeing an end of input (or endless input, as from /dev/zero, which keeps them busy answering keys).
mkfifo "$work/keys"
exec 7<>"$work/keys"
declare -A pids=()
groups=()
manager=""

cleanup() {
    for pid in "${pids[@]}" "${groups[@]}" $manager; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Only a window manager iconifies a minimised window: without one the window stays mapped on the display and
# goes on drawing, unlike on a desktop. openbox manages the display for the run when it is installed and
# nothing else does.
if command -v openbox >/dev/null && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    setsid openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    # Not waited for with the measured programs.
    disown "$manager"
    sleep 1
fi
echo "window manager: $( [[ -n $manager ]] && echo openbox || echo "the display's own, or none")"

# utime + stime of a process in clock ticks, 0 once it is gone.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
resident() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null || echo 0; }
# The first process named $2 among the descendants of $1 (a peer behind `script`).
named_below() {
    local found
    for _ in $(seq 50); do
        found=$(ps -o pid=,comm= --ppid "$1" | awk -v n="$2" '$2 == n { print $1; exit }')
        [[ -n $found ]] && { echo "$found"; return; }
        sleep 0.1
    done
    echo ""
}

start_all() {
    local p
    for mode in "Processes shown" "Memory shown" "Processes minimised"; do
        read -r page state <<<"$mode"
        setsid "$hold" "$page" "$state" >/dev/null 2>&1 &
        pids["PulseVorix, $page page ${state}"]=$!
    done
    if [[ -n ${PV_WINDOW_HOLD_BEFORE:-} ]]; then
        for mode in "Processes shown" "Memory shown" "Processes minimised"; do
            read -r page state <<<"$mode"
            setsid "$PV_WINDOW_HOLD_BEFORE" "$page" "$state" >/dev/null 2>&1 &
            pids["other build, $page page $state"]=$!
        done
    fi
    setsid top -b -d 5 >/dev/null 2>&1 &
    pids["top -b -d 5"]=$!
    if command -v btop >/dev/null; then
        setsid script -qfec "stty rows 50 cols 160; btop" /dev/null >/dev/null 2>&1 <"$work/keys" &
        groups+=($!)
        p=$(named_below $! btop)
        [[ -n $p ]] && pids["btop"]=$p
    fi
    if command -v htop >/dev/null; then
        setsid script -qfec "stty rows 50 cols 160; htop" /dev/null >/dev/null 2>&1 <"$work/keys" &
        groups+=($!)
        p=$(named_below $! htop)
        [[ -n $p ]] && pids["htop"]=$p
    fi
    if command -v gnome-system-monitor >/dev/null; then
        setsid gnome-system-monitor >/dev/null 2>&1 &
        pids["GNOME System Monitor"]=$!
    fi
}

stop_all() {
    for pid in "${pids[@]}" "${groups[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=()
    groups=()
}

measure() {
    local label=$1 hz
    hz=$(getconf CLK_TCK)
    start_all
    sleep 20
    declare -A before=()
    for name in "${!pids[@]}"; do before[$name]=$(ticks "${pids[$name]}"); done
    local count
    count=$(ls -d /proc/[0-9]* | wc -l)
    sleep "$seconds"
    # Every process read at once, so each figure covers the same period as top's.
    declare -A used=() rss=()
    for name in "${!pids[@]}"; do
        used[$name]=$(( $(ticks "${pids[$name]}") - ${before[$name]} ))
        rss[$name]=$(resident "${pids[$name]}")
    done
    local top_cpu=${used["top -b -d 5"]}
    echo "== $label: about $count processes, $seconds s"
    printf "%-40s %10s %10s %10s\n" "process" "cpu s" "x top" "RSS MiB"
    while IFS= read -r name; do
        awk -v n="$name" -v u="${used[$name]}" -v t="$top_cpu" -v hz="$hz" -v r="${rss[$name]}" \
            'BEGIN { printf "%-40s %10.2f %10s %10s\n", n, u / hz, (t > 0 ? sprintf("%.2f", u / t) : "-"), r }'
    done < <(printf '%s\n' "${!pids[@]}" | sort)
    stop_all
}

for added in "${sizes[@]}"; do
    if ((added == 0)); then
        measure "as the machine is"
        continue
    fi
    setsid bash -c "for i in \$(seq $added); do sleep 100000 & done; wait" >/dev/null 2>&1 &
    groups+=($!)
    # On a busy machine starting thousands of processes takes a while: measure once they are all there.
    for _ in $(seq 600); do
        (($(ls -d /proc/[0-9]* 2>/dev/null | wc -l) >= added)) && break
        sleep 1
    done
    sleep 5
    measure "with $added sleeping processes added"
done
