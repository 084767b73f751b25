#!/usr/bin/env bash
# Start-up to verdict: wall time of "--check-app-startup" (library load, the application object, the main
# window shown offscreen, the 0.3 s settle and the verdict), beside "--check-ui-resources".
#   bench/app_startup.sh [path/to/pulsevorix]     (default: build/src/app/pulsevorix)
set -euo pipefail
cd "$(dirname "$0")/.."
exe="$(realpath "${1:-build/src/app/pulsevorix}")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    hyperfine --warmup 3 --min-runs 20 \
    --command-name "check-ui-resources" "$exe --check-ui-resources > /dev/null" \
    --command-name "check-app-startup" "$exe --check-app-startup > /dev/null"
