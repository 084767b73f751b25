# Sourced by scripts/run and scripts/test: installs what is missing on a fresh Debian 12 machine,
# then configures and builds the given preset. Quiet when everything is already there.

PV_PACKAGES=(
    g++ cmake ninja-build pkg-config
    libfmt-dev nlohmann-json3-dev libplist-dev libgcrypt20-dev libicu-dev libsystemd-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libx11-dev zsh dbus procps
    # The windowed side; Qt Charts needs Qt OpenGL's CMake files, which its Debian package does not pull in.
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev xvfb xauth fonts-dejavu-core
    # The fuzzing harnesses (tests/fuzz/run): clang with libFuzzer's runtime.
    clang libclang-rt-14-dev
)
# The kit's typefaces are fetched with npm at set-up. Debian's npm package conflicts with a nodejs that
# brings its own npm, so it is installed only where no npm command exists.
command -v npm >/dev/null 2>&1 || PV_PACKAGES+=(npm)

pv_install_missing() {
    local missing=() pkg
    for pkg in "${PV_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
    cmake --preset "$preset" >/dev/null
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
