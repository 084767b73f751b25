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
# npm: always on the list of what a fresh machine gets; installed only where no npm command exists (Debian's
# npm conflicts with a nodejs that brings its own).
withnpm=$(mktemp -d)
printf '#!/bin/sh\nexit 0\n' >"$withnpm/npm"
chmod +x "$withnpm/npm"
grep -qx npm <<<"$(PATH="$withnpm:$PATH" bash "$setup" --packages run)" || fail "--packages run leaves out npm where npm exists"
nonpm=$(PATH="$fresh:/usr/bin:/bin" command -v npm || true)
if [ -z "$nonpm" ]; then
    grep -qx npm <<<"$(PATH="$fresh:/usr/bin:/bin" bash "$setup" --dry-run run)" || fail "a machine without npm does not get it"
fi
if grep -qx npm <<<"$(PATH="$withnpm:$fresh:$PATH" bash "$setup" --dry-run run)"; then
    fail "npm is installed over an npm command that exists"
fi
rm -rf "$withnpm"

# Another package manager holds a lock: the set-up says so, waits, and runs apt-get only after it let go. The
# lock is taken with flock from util-linux, which every Debian system has; /proc/locks lists it as it lists
# apt's and dpkg's.
if ! command -v flock >/dev/null; then
    fail "flock (util-linux) is needed for the check of the wait for another package manager"
else
    work=$(mktemp -d)
    : >"$work/lock"
    printf '#!/bin/sh\necho "$*" >>"%s/apt.log"\n[ -e "%s/released" ] || echo early >>"%s/apt.log"\n' \
        "$work" "$work" "$work" >"$work/apt-get"
    chmod +x "$work/apt-get"
    # Holds the lock until told to let go.
    flock "$work/lock" sh -c 'touch "$1/held"; while [ ! -e "$1/go" ]; do sleep 0.05; done; touch "$1/released"' \
        sh "$work" &
    holder=$!
    while [ ! -e "$work/held" ]; do sleep 0.05; done
    (
        PATH="$work:$PATH"
        # shellcheck source=/dev/null
        . "$setup"
        PV_PACKAGE_LOCKS=("$work/lock")
        pv_apt_get update -qq
    ) 2>"$work/said" &
    setup_pid=$!
    # The wait is announced before the holder lets go; then the holder goes.
    while ! grep -qs 'Another package manager is running' "$work/said"; do
        kill -0 "$setup_pid" 2>/dev/null || break
        sleep 0.05
    done
    grep -q "Another package manager is running (process $holder (flock))" "$work/said" ||
        fail "the wait for the lock is not announced: $(cat "$work/said")"
    [ -e "$work/apt.log" ] && fail "apt-get ran while the lock was held"
    touch "$work/go"
    wait "$holder"
    wait "$setup_pid" || fail "the set-up failed after the lock was let go"
    grep -q 'DPkg::Lock::Timeout=[0-9]* update -qq' "$work/apt.log" || fail "apt-get was not run, or without a lock timeout"
    grep -qx early "$work/apt.log" && fail "apt-get ran before the lock was let go"
    rm -rf "$work"
fi

# Run by a user, apt-get goes through sudo, whose env_reset drops what is set before it: the set-up hands
# DEBIAN_FRONTEND over after sudo, so apt-get asks nothing.
work=$(mktemp -d)
printf '#!/bin/sh\necho "frontend=$DEBIAN_FRONTEND $*" >>"%s/apt.log"\n' "$work" >"$work/apt-get"
# Debian's sudo: only a fresh environment with PATH reaches the command.
printf '#!/bin/sh\necho sudo >>"%s/apt.log"\nexec env -i PATH="$PATH" "$@"\n' "$work" >"$work/sudo"
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 && exit 0\nexec /usr/bin/id "$@"\n' >"$work/id"
chmod +x "$work/apt-get" "$work/sudo" "$work/id"
(
    PATH="$work:$PATH"
    unset DEBIAN_FRONTEND PV_PACKAGE_LOCK_WAIT
    # shellcheck source=/dev/null
    . "$setup"
    PV_PACKAGE_LOCKS=()
    pv_apt_get install -y demo
) || fail "apt-get through sudo failed"
[ "$(cat "$work/apt.log")" = "sudo
frontend=noninteractive -o DPkg::Lock::Timeout=900 install -y demo" ] ||
    fail "apt-get through sudo does not get DEBIAN_FRONTEND: $(cat "$work/apt.log")"
rm -rf "$work"

# An unknown road is refused, not read as an empty list.
if bash "$setup" --dry-run tests >/dev/null 2>&1; then fail "an unknown road was accepted"; fi

[ "$failures" -eq 0 ] && echo "set-up package roads: ok"
exit "$failures"
