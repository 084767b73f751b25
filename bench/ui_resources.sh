#!/usr/bin/env bash
# Wall time of "--check-ui-resources" (library load, offscreen Qt, validating and registering the 50 font
# files), beside /bin/true, with no display and no runtime folder as a fresh login shell might have.
#   bench/ui_resources.sh [path/to/pulsevorix]     (default: build/src/app/pulsevorix)
set -euo pipefail
cd "$(dirname "$0")/.."
exe="$(realpath "${1:-build/src/app/pulsevorix}")"
env -u DISPLAY -u XDG_RUNTIME_DIR hyperfine --warmup 5 --min-runs 30 \
    --command-name "/bin/true" "/bin/true" \
    --command-name "check-ui-resources" "$exe --check-ui-resources > /dev/null"
