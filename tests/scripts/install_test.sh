#!/usr/bin/env bash
# The README's install line into a fresh prefix whose name holds a space, a percent sign and both quotes:
# the program, its libraries stripped, the desktop entry naming the installed program by the desktop-entry
# rules, the icon, the kit's and the artwork's data folders; then the installed program loads its resources
# and starts its window (on the offscreen platform).
#   tests/scripts/install_test.sh <build folder> [checked|unchecked: the sizes, default checked]
set -euo pipefail
build="$1"
sizes="${2:-checked}"
root=$(mktemp -d)
prefix="$root/pre fix%'q\""
home=$(mktemp -d)
trap 'rm -rf "$root" "$home"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" --strip >/dev/null

for file in bin/pulsevorix lib/pulsevorix/libpulsevorix-app.so lib/pulsevorix/libpulsevorix-capture.so \
    share/applications/com.brightfold.pulsevorix.desktop share/icons/hicolor/256x256/apps/com.brightfold.pulsevorix.png \
    share/pulsevorix/artwork/PulseVorix.png; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
ls "$prefix"/share/pulsevorix/tidewell-ui/fonts/*.ttf >/dev/null 2>&1 || fail "no font is installed"
folders=$(find "$prefix/share/pulsevorix" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' 2>/dev/null | sort | tr '\n' ' ' || true)
[ "$folders" = "artwork tidewell-ui " ] || fail "the data folders are $folders, not artwork and tidewell-ui"
# Quoted for the space and the quotes, the percent sign doubled (and the path started through env, since
# GLib looks for the program before it undoes the doubling), the backslash before the double quote escaped
# once more as the string rules ask; TryExec= is a plain string.
entry="$prefix/share/applications/com.brightfold.pulsevorix.desktop"
grep -qxF 'Exec=env "'"$root"'/pre fix%%'"'"'q\\"/bin/pulsevorix"' "$entry" ||
    fail "the desktop entry does not start the installed program: $(grep '^Exec=' "$entry")"
grep -qxF "TryExec=$prefix/bin/pulsevorix" "$entry" ||
    fail "the desktop entry does not try the installed program: $(grep '^TryExec=' "$entry")"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi
for binary in bin/pulsevorix lib/pulsevorix/libpulsevorix-app.so lib/pulsevorix/libpulsevorix-capture.so; do
    [ -e "$prefix/$binary" ] || continue
    if readelf -S --wide "$prefix/$binary" | grep -qE '\.debug_info|\.symtab'; then
        fail "$binary is not stripped"
    fi
done

# ICU's 30 MB of data are the system's shared library, not a second copy inside the executable (linked in, or
# copied in by a copy relocation), and the tree stays small.
if [ "$sizes" = checked ]; then
    if readelf --dyn-syms --wide "$prefix/bin/pulsevorix" | grep -q 'icudt[0-9]*_dat' ||
        [ "$(stat -c %s "$prefix/bin/pulsevorix")" -gt $((20 * 1000 * 1000)) ]; then
        fail "the executable carries its own copy of ICU's data"
    fi
    size=$(du -sb "$prefix" | cut -f1)
    [ "$size" -lt $((40 * 1000 * 1000)) ] || fail "the installed tree is $size bytes, over 40 MB"
fi

# The installed program, not the build's: no display, a home of its own.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    "$prefix/bin/pulsevorix" --check-ui-resources | grep -qx "PulseVorix UI resources loaded" ||
    fail "the installed program does not load its resources"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    "$prefix/bin/pulsevorix" --check-app-startup | grep -q "PulseVorix app startup verified" ||
    fail "the installed program does not start"

[ "$failures" -eq 0 ] && echo "installed, stripped, $(du -sh "$prefix" | cut -f1) in the prefix; starts"
exit "$failures"
