#!/usr/bin/env bash
# Wall time and processor time of one "--agent-hook" run, side by side with /bin/true and with a minimal C
# program that posts one signal of the same shape with sd-bus (pv_bench_one_signal_sender): a tool event
# (the most frequent kind), a prompt event (which also builds the masked task label), and the hook road's
# loading alone (no agent named, so the command ends at once).
#   bench/agent_hook.sh [path/to/pulsevorix] [path/to/pv_bench_one_signal_sender] [rounds]
#     (defaults: build/src/app/pulsevorix, build/bench/pv_bench_one_signal_sender, 300)
# The commands are interleaved: every round runs each once, in an order that rotates from round to round,
# so a change of the machine's load falls on all of them alike; the hook is compared with the sender both
# over all rounds and round by round (the median of the per-round ratios). On a loaded machine read the
# ratios. The driver runs as a copy of python3 named "codex", so the hook finds its agent two processes up
# (through the shell that runs each command), as it does under a real agent, and posts to the session bus.
# Without a session bus the script starts a private one.
set -euo pipefail
cd "$(dirname "$0")/.."
exe="$(realpath "${1:-build/src/app/pulsevorix}")"
sender="$(realpath "${2:-build/bench/pv_bench_one_signal_sender}")"
rounds="${3:-300}"
if ! [[ $rounds =~ ^[0-9]+$ ]] || ((rounds < 10 || rounds > 100000)); then
    echo "rounds must be a whole number from 10 to 100000" >&2
    exit 1
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$0" "$exe" "$sender" "$rounds"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The interpreter itself, not a launcher script that may stand in for it on PATH.
cp "$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')" "$work/codex"
cat > "$work/tool.json" <<'JSON'
{"session_id":"019a2b3c-4d5e-7f60-8a9b-0c1d2e3f4a5b","transcript_path":"/home/user/.codex/sessions/2025/01/01/rollout.jsonl","cwd":"/home/user/src/pulsevorix","hook_event_name":"PreToolUse","model":"gpt-5-codex","tool_name":"Bash","tool_input":{"command":"ninja -C build pv_test_records"}}
JSON
cat > "$work/prompt.json" <<'JSON'
{"session_id":"019a2b3c-4d5e-7f60-8a9b-0c1d2e3f4a5b","transcript_path":"/home/user/.codex/sessions/2025/01/01/rollout.jsonl","cwd":"/home/user/src/pulsevorix","hook_event_name":"UserPromptSubmit","model":"gpt-5-codex","permission_mode":"default","prompt":"Please fix the failing parser test in tests/core/records and explain the root cause.\nSee https://example.com/issues/1234 for the report; the token sk_test_abcdefghijklmnopqrstuvwxyz012345 must stay private.\n\nThanks!"}
JSON
cd "$work"
./codex - "$rounds" \
    "/bin/true" "/bin/true < tool.json" \
    "one-signal sd-bus sender" "$sender < tool.json" \
    "hook road, loading alone" "$exe --agent-hook < tool.json" \
    "hook, tool event" "$exe --agent-hook codex < tool.json > /dev/null" \
    "hook, prompt event" "$exe --agent-hook codex < prompt.json > /dev/null" <<'PY'
import os, statistics, subprocess, sys, time

rounds = int(sys.argv[1])
names, commands = sys.argv[2::2], sys.argv[3::2]
warmup = 20
wall = {n: [] for n in names}
cpu = {n: [] for n in names}
for r in range(warmup + rounds):
    shift = r % len(names)
    for i in list(range(shift, len(names))) + list(range(shift)):
        start = time.perf_counter()
        child = subprocess.Popen(["/bin/sh", "-c", commands[i]])
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"{names[i]} failed with status {status}")
        if r >= warmup:
            wall[names[i]].append(elapsed)
            cpu[names[i]].append(usage.ru_utime + usage.ru_stime)

floor = statistics.median(wall[names[0]])
cpu_floor = statistics.mean(cpu[names[0]])
print(f"{rounds} interleaved rounds; wall time median, processor time (user + system) mean")
print(f"{'command':<28} {'median ms':>10} {'x /bin/true':>12} {'cpu ms':>8} {'x /bin/true':>12}")
for n in names:
    m = statistics.median(wall[n])
    c = statistics.mean(cpu[n])
    print(f"{n:<28} {m * 1000:>10.2f} {m / floor:>12.2f} {c * 1000:>8.2f} {c / cpu_floor:>12.2f}")
sender, hook = names[1], names[3]
per_round = [h / s for h, s in zip(wall[hook], wall[sender])]
print(f"{hook} / {sender}: wall {statistics.median(wall[hook]) / statistics.median(wall[sender]):.2f}x "
      f"(per round {statistics.median(per_round):.2f}x), "
      f"processor {statistics.mean(cpu[hook]) / statistics.mean(cpu[sender]):.2f}x")
PY
