#!/usr/bin/env bash
# Fetches the trace engine of Chrome's DevTools performance panel (a pinned npm package, plain JavaScript,
# no browser) into a cache outside the repository, so a test can open the exported trace-event file with a
# real trace viewer's parser:
#   scripts/lib/fetch_trace_engine.sh <cache folder>
# Quick once the cache holds it. Only the tests use it; without it that test is skipped.
set -euo pipefail
cache="$1"
engine=@paulirish/trace_engine@0.0.71
# Its one dependency, pinned too.
dependency=third-party-web@0.30.0
folder="$cache/trace-engine-0.0.71"
[ -e "$folder/.complete" ] && exit 0
command -v npm >/dev/null 2>&1 || { echo "npm is missing: the trace viewer check will be skipped" >&2; exit 1; }
mkdir -p "$folder"
npm install --silent --prefix "$folder" --ignore-scripts --no-audit --no-fund --no-save "$engine" "$dependency" >/dev/null
touch "$folder/.complete"
