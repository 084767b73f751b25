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
    # The kit's typefaces are fetched with npm at set-up.
    npm
)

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
        # Debian's npm package conflicts with a nodejs that brings its own npm: any npm command will do.
        [ "$pkg" = npm ] && command -v npm >/dev/null 2>&1 && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || echo "$pkg"
    done
}

# The locks apt and dpkg take; on a desktop just after boot the automatic updates often hold them.
PV_PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
# How long to wait for another package manager before giving up, in seconds.
PV_PACKAGE_LOCK_WAIT=${PV_PACKAGE_LOCK_WAIT:-900}

# pv_package_lock_holder: "PID (name)" of a process that holds one of PV_PACKAGE_LOCKS, or nothing. Read from
# /proc/locks, which needs no privilege and takes no lock itself.
pv_package_lock_holder() {
    local file inode pid
    for file in "${PV_PACKAGE_LOCKS[@]}"; do
        inode=$(stat -L -c %i "$file" 2>/dev/null) || continue
        # "N: POSIX ADVISORY WRITE PID MAJ:MIN:INODE START END"; lines with "->" are waiters, not holders.
        pid=$(awk -v inode="$inode" '$2 != "->" { n = split($6, id, ":"); if (n == 3 && id[3] == inode) { print $5; exit } }' \
            /proc/locks 2>/dev/null)
        if [ -n "$pid" ]; then
            echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo unknown))"
            return 0
        fi
    done
}

# pv_apt_get <apt-get arguments>: apt-get, once no other package manager holds apt's or dpkg's locks. It says
# what it waits for; apt-get itself waits for dpkg's lock for the time left (a lock taken in between).
pv_apt_get() {
    local holder waited=0 said=""
    while holder=$(pv_package_lock_holder) && [ -n "$holder" ]; do
        if [ -z "$said" ]; then
            echo "Another package manager is running (process $holder); waiting up to $((PV_PACKAGE_LOCK_WAIT / 60)) minutes for it to finish..." >&2
            said=1
        fi
        if [ "$waited" -ge "$PV_PACKAGE_LOCK_WAIT" ]; then
            echo "Gave up waiting for the package manager (process $holder) after $((waited / 60)) minutes." >&2
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
    [ -n "$said" ] && echo "The other package manager has finished; going on." >&2
    # Set through env after sudo: sudo's env_reset (Debian's default) drops variables set before it.
    local run=(env DEBIAN_FRONTEND=noninteractive)
    [ "$(id -u)" -ne 0 ] && run=(sudo "${run[@]}")
    "${run[@]}" apt-get -o DPkg::Lock::Timeout=$((PV_PACKAGE_LOCK_WAIT - waited)) "$@"
}

# pv_install_missing <run|test>: installs what that road needs and this machine lacks.
pv_install_missing() {
    local missing
    missing=$(pv_missing_packages "$1") || return
    [ -z "$missing" ] && return 0
    # shellcheck disable=SC2086 # one package a word
    set -- $missing
    echo "Installing: $*"
    pv_apt_get update -qq || return
    pv_apt_get install -y -qq --no-install-recommends "$@" >/dev/null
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

# pv_reset_moved_build <build folder>: a build folder copied or moved from elsewhere keeps the absolute paths
# of where it was made in its CMake cache, and building it would regenerate into that place. Such a folder
# keeps everything but its CMake cache and CMake's own files (CMakeCache.txt, CMakeFiles/, which hold the
# objects), so the next configure starts a fresh build in it; it says so.
pv_reset_moved_build() {
    local dir="$1" cache="$1/CMakeCache.txt" made_in source here
    [ -f "$cache" ] || return 0
    made_in=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
    here=$(cd "$dir" && pwd -P)
    # Compared as the file system resolves them, so a folder reached through a link still matches.
    [ -d "$made_in" ] && made_in=$(cd "$made_in" && pwd -P)
    [ -d "$source" ] && source=$(cd "$source" && pwd -P)
    [ "$made_in" = "$here" ] && [ "$source" = "$(pv_source_folder)" ] && return 0
    echo "$dir was configured as ${made_in:-an unknown folder} for the sources in ${source:-an unknown folder}," \
        "and has been copied or moved here: clearing its CMake cache (CMakeCache.txt and CMakeFiles/) and" \
        "building afresh in it; nothing else in it is touched." >&2
    rm -rf "$cache" "$dir/CMakeFiles"
}

# The repository's folder, as the file system resolves it.
pv_source_folder() {
    (cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
}

# pv_build_folder <preset>: the preset's build folder, as CMakePresets.json names it.
pv_build_folder() {
    if [ "$1" = default ]; then echo "$(pv_source_folder)/build"; else echo "$(pv_source_folder)/build-$1"; fi
}

# pv_build <preset> [target...]
pv_build() {
    local preset="$1"
    shift
    pv_reset_moved_build "$(pv_build_folder "$preset")"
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
