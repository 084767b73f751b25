# Sourced by scripts/run and scripts/test: installs what is missing on a fresh Debian 12 machine,
# then configures and builds the given preset. Quiet when everything is already there.
#
# Run on its own, it only tells:
#   scripts/lib/setup.sh --packages <run|test>   every package that road installs on a fresh machine
#   scripts/lib/setup.sh --dry-run <run|test>    the packages that road would install on this machine

# What configuring, building and running the program need: all that `scripts/run` installs.
PV_RUN_PACKAGES=(
    g++ cmake ninja-build pkg-config
    libfmt-dev nlohmann-json3-dev libplist-dev libgcrypt20-dev libicu-dev libsystemd-dev
    # X11 for the foreground window, zsh for the shell start-up diagnosis, dbus for the session bus.
    libx11-dev zsh dbus
    # The windowed side.
    qt6-base-dev fonts-dejavu-core
)
# The kit's typefaces are fetched with npm at set-up. Debian's npm package conflicts with a nodejs that
# brings its own npm, so it is installed only where no npm command exists.
command -v npm >/dev/null 2>&1 || PV_RUN_PACKAGES+=(npm)

# What `scripts/test` (and CI) add on top: the test and benchmark libraries, a virtual display for the
# tests that need a real X server, the desktop's accessibility bus (launcher and registry daemon) for the
# app-response probe's tests, ps and friends for the benchmark scripts, and clang with libFuzzer's runtime
# for the fuzzing harnesses (tests/fuzz/run).
PV_TEST_PACKAGES=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth procps at-spi2-core
    clang libclang-rt-14-dev
)

# pv_packages <run|test>: every package of that road, one a line.
pv_packages() {
    case "$1" in
    run) printf '%s\n' "${PV_RUN_PACKAGES[@]}" ;;
    test) printf '%s\n' "${PV_RUN_PACKAGES[@]}" "${PV_TEST_PACKAGES[@]}" ;;
    *)
        echo "unknown road: $1 (run or test)" >&2
        return 2
        ;;
    esac
}

# pv_missing_packages <run|test>: the packages of that road this machine lacks, one a line.
pv_missing_packages() {
    local list pkg
    list=$(pv_packages "$1") || return
    for pkg in $list; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || echo "$pkg"
    done
}

# pv_install_missing <run|test>: installs what that road needs and this machine lacks.
pv_install_missing() {
    local missing
    missing=$(pv_missing_packages "$1") || return
    [ -z "$missing" ] && return 0
    # shellcheck disable=SC2086 # one package a word
    set -- $missing
    echo "Installing: $*"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# The kit's typefaces, from pinned npm packages into a cache outside the repository (the CMake configure
# step copies them into the build).
pv_fetch_fonts() {
    bash "$(dirname "${BASH_SOURCE[0]}")/fetch_fonts.sh" "${XDG_CACHE_HOME:-$HOME/.cache}/pulsevorix/fonts"
}

# The trace viewer parser one test opens the exported trace with; a failed fetch only skips that test.
pv_fetch_trace_engine() {
    bash "$(dirname "${BASH_SOURCE[0]}")/fetch_trace_engine.sh" "${XDG_CACHE_HOME:-$HOME/.cache}/pulsevorix" ||
        echo "Could not fetch the trace engine; the trace viewer check will be skipped." >&2
}

# pv_build <preset> [target...]
pv_build() {
    local preset="$1"
    shift
    pv_fetch_fonts
    # A compiler cache when one is installed (it is not installed for you): a rebuilt clone compiles little.
    local launcher=""
    command -v ccache >/dev/null 2>&1 && launcher=ccache
    cmake --preset "$preset" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >/dev/null
    cmake --build --preset "$preset" ${1:+--target "$@"}
}

# The same, quiet unless the build fails.
pv_build_quietly() {
    local log
    log=$(mktemp)
    if ! pv_build "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# Run rather than sourced: print, install nothing.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    case "${1:-}" in
    --packages) pv_packages "${2:-}" ;;
    --dry-run) pv_missing_packages "${2:-}" ;;
    *)
        echo "usage: $0 --packages|--dry-run run|test" >&2
        exit 2
        ;;
    esac
fi
