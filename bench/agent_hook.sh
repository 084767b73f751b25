#!/usr/bin/env bash
# Wall time of one "--agent-hook" run, side by side with /bin/true and with a minimal C program that posts
# one signal of the same shape with sd-bus (pv_bench_one_signal_sender): a tool event (the most frequent
# kind), a prompt event (which also builds the masked task label), and the hook road's loading alone (no
# agent named, so the command ends at once). On a loaded machine read the ratios to /bin/true.
#   bench/agent_hook.sh [path/to/pulsevorix] [path/to/pv_bench_one_signal_sender]
#     (defaults: build/src/app/pulsevorix, build/bench/pv_bench_one_signal_sender)
# hyperfine itself runs under a copy named "codex", so the hook finds its agent two processes up (through
# hyperfine's shell), as it does under a real agent, and posts to the session bus. Without a session bus
# the script starts a private one.
set -euo pipefail
cd "$(dirname "$0")/.."
exe="$(realpath "${1:-build/src/app/pulsevorix}")"
sender="$(realpath "${2:-build/bench/pv_bench_one_signal_sender}")"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$0" "$exe" "$sender"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$(command -v hyperfine)" "$work/codex"
cat > "$work/tool.json" <<'JSON'
{"session_id":"019a2b3c-4d5e-7f60-8a9b-0c1d2e3f4a5b","transcript_path":"/home/user/.codex/sessions/2025/01/01/rollout.jsonl","cwd":"/home/user/src/pulsevorix","hook_event_name":"PreToolUse","model":"gpt-5-codex","tool_name":"Bash","tool_input":{"command":"ninja -C build pv_test_records"}}
JSON
cat > "$work/prompt.json" <<'JSON'
{"session_id":"019a2b3c-4d5e-7f60-8a9b-0c1d2e3f4a5b","transcript_path":"/home/user/.codex/sessions/2025/01/01/rollout.jsonl","cwd":"/home/user/src/pulsevorix","hook_event_name":"UserPromptSubmit","model":"gpt-5-codex","permission_mode":"default","prompt":"Please fix the failing parser test in tests/core/records and explain the root cause.\nSee https://example.com/issues/1234 for the report; the token sk_test_abcdefghijklmnopqrstuvwxyz012345 must stay private.\n\nThanks!"}
JSON
cd "$work"
./codex --warmup 20 --min-runs 300 --export-json "$work/result.json" \
    --command-name "/bin/true" "/bin/true < tool.json" \
    --command-name "one-signal sd-bus sender" "$sender < tool.json" \
    --command-name "hook road, loading alone" "$exe --agent-hook < tool.json" \
    --command-name "hook, tool event" "$exe --agent-hook codex < tool.json > /dev/null" \
    --command-name "hook, prompt event" "$exe --agent-hook codex < prompt.json > /dev/null"
# Medians of the wall time, and mean processor time (user + system), each with its ratio to /bin/true's
# (the wall-time means of a loaded machine are dominated by their outliers).
python3 - "$work/result.json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
floor = statistics.median(results[0]["times"])
cpu_floor = results[0]["user"] + results[0]["system"]
print(f"{'command':<28} {'median ms':>10} {'x /bin/true':>12} {'cpu ms':>8} {'x /bin/true':>12}")
for r in results:
    m = statistics.median(r["times"])
    cpu = r["user"] + r["system"]
    # hyperfine subtracts the shell's own start-up, which can leave /bin/true at zero.
    ratio = f"{m / floor:.2f}" if floor > 0 else "-"
    print(f"{r['command']:<28} {m * 1000:>10.2f} {ratio:>12} {cpu * 1000:>8.2f} {cpu / cpu_floor:>12.2f}")
PY
