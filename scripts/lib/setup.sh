# Sourced by scripts/run and scripts/test: installs what is missing on a fresh Debian 12 machine,
# then configures and builds the given preset. Quiet when everything is already there.

PV_PACKAGES=(
    g++ cmake ninja-build pkg-config
    libfmt-dev nlohmann-json3-dev libplist-dev libssl-dev libicu-dev libsystemd-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libx11-dev zsh dbus procps
)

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

# pv_build <preset> [target...]
pv_build() {
    local preset="$1"
    shift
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
