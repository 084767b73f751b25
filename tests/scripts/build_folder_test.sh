#!/usr/bin/env bash
# A build folder copied or moved from elsewhere: the set-up shared by scripts/run and scripts/test says so,
# clears its CMake cache and CMake's own files so the next configure builds afresh in it, and keeps the rest;
# a folder built where it stands is left alone. The presets' folders are the ones the set-up looks at.
#   tests/scripts/build_folder_test.sh <source folder>
set -euo pipefail
source_dir=$(cd "$1" && pwd -P)
setup="$source_dir/scripts/lib/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# fake_build <folder> <where it was made> <its sources>
fake_build() {
    mkdir -p "$1/CMakeFiles/pv_core.dir"
    printf 'CMAKE_CACHEFILE_DIR:INTERNAL=%s\nCMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$2" "$3" >"$1/CMakeCache.txt"
    : >"$1/CMakeFiles/pv_core.dir/object.o"
    echo mine >"$1/capture.json"
}

reset() {
    # shellcheck source=/dev/null
    (. "$setup" && pv_reset_moved_build "$1") 2>"$work/said"
}

# Copied from another checkout, and moved within this one.
for made in "/elsewhere/build:/elsewhere" "$work/old-build:$source_dir"; do
    folder="$work/copied"
    rm -rf "$folder"
    fake_build "$folder" "${made%%:*}" "${made#*:}"
    reset "$folder" || fail "the reset failed"
    grep -q "has been copied or moved here: clearing its CMake cache" "$work/said" || fail "nothing is said: $(cat "$work/said")"
    grep -qF "${made%%:*}" "$work/said" || fail "the original folder is not named: $(cat "$work/said")"
    [ -e "$folder/CMakeCache.txt" ] && fail "the stale cache is kept"
    [ -e "$folder/CMakeFiles" ] && fail "the stale objects are kept"
    [ "$(cat "$folder/capture.json" 2>/dev/null)" = mine ] || fail "the user's file is lost"
done

# Built where it stands (reached through a link too): untouched, silent.
ln -s "$work" "$work/link"
for folder in "$work/here" "$work/link/here"; do
    rm -rf "$work/here"
    fake_build "$work/here" "$work/here" "$source_dir"
    reset "$folder" || fail "the reset failed"
    [ -s "$work/said" ] && fail "a folder built in place is reported: $(cat "$work/said")"
    [ -e "$work/here/CMakeFiles/pv_core.dir/object.o" ] || fail "a folder built in place lost its objects"
done

# No build yet: nothing to do.
reset "$work/none" || fail "a missing folder fails the reset"

# The folders the set-up checks are the presets' own.
for preset in default sanitize; do
    # shellcheck source=/dev/null
    folder=$(. "$setup" && pv_build_folder "$preset")
    relative=${folder#"$source_dir"/}
    grep -A4 "\"name\": \"$preset\"" "$source_dir/CMakePresets.json" | grep -qF "\"binaryDir\": \"\${sourceDir}/$relative\"" ||
        fail "the $preset preset builds elsewhere than $folder"
done

[ "$failures" -eq 0 ] && echo "moved build folders: ok"
exit "$failures"
