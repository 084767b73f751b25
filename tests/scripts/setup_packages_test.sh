#!/usr/bin/env bash
# The set-up script's package roads: on a machine with nothing installed, the list scripts/run would
# install holds no test tool, and the list scripts/test would install holds every one of them.
#   tests/scripts/setup_packages_test.sh <source folder>
set -euo pipefail
setup="$1/scripts/lib/setup.sh"

# A fresh machine: dpkg-query knows no package.
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
printf '#!/bin/sh\nexit 1\n' >"$fresh/dpkg-query"
chmod +x "$fresh/dpkg-query"

run=$(PATH="$fresh:$PATH" bash "$setup" --dry-run run)
test=$(PATH="$fresh:$PATH" bash "$setup" --dry-run test)
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

[ -n "$run" ] || fail "the run road installs nothing on a fresh machine"
grep -qx 'qt6-base-dev' <<<"$run" || fail "the run road lacks Qt"
# Test-only packages by their kind, so a renamed or added one of the same kind is caught too.
test_only='^(googletest|lib(gtest|gmock|benchmark)[0-9.]*(-dev)?|clang(-[0-9]+)?|libclang-rt-[0-9]+-dev|xvfb|xauth|xserver-.*|at-spi2-core)$'
if leaked=$(grep -E "$test_only" <<<"$run"); then
    fail "the run road installs test-only packages: $(tr '\n' ' ' <<<"$leaked")"
fi
for pkg in googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb at-spi2-core clang libclang-rt-14-dev; do
    grep -qx "$pkg" <<<"$test" || fail "the test road lacks $pkg"
done
# The test road is the run road and more.
while read -r pkg; do
    grep -qx "$pkg" <<<"$test" || fail "the test road lacks the run road's $pkg"
done <<<"$run"
# An unknown road is refused, not read as an empty list.
if bash "$setup" --dry-run tests >/dev/null 2>&1; then fail "an unknown road was accepted"; fi

[ "$failures" -eq 0 ] && echo "set-up package roads: ok"
exit "$failures"
