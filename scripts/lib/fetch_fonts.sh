#!/usr/bin/env bash
# Fetches the kit's typefaces into a cache outside the repository (nothing of it is committed):
#   scripts/lib/fetch_fonts.sh <cache folder>
# Each family comes from a pinned npm font package (npm checks the tarball's integrity); only the
# static TTFs of weights 300-800 are kept, with the typefaces' licence, in <cache>/ttf. Families the kit uses upright only keep no
# italic files. Run by the set-up scripts and by the CMake configure step; quick once the cache is full.
set -euo pipefail
cache="$1"
packages=(
    figtree@0.4.1:both
    newsreader@0.4.1:both
    geist@0.4.2:upright
    geist-mono@0.4.3:upright
    instrument-serif@0.4.1:both
    fraunces@0.4.1:both
)
mkdir -p "$cache/ttf"
for entry in "${packages[@]}"; do
    spec=${entry%%:*}
    slopes=${entry##*:}
    name=${spec%@*}
    version=${spec#*@}
    stamp="$cache/ttf/.$name-$version"
    [ -e "$stamp" ] && continue
    tarball="$cache/expo-google-fonts-$name-$version.tgz"
    if [ ! -s "$tarball" ]; then
        (cd "$cache" && npm pack --silent "@expo-google-fonts/$name@$version" >/dev/null)
    fi
    excludes=()
    [ "$slopes" = upright ] && excludes=(--exclude='*_Italic*')
    tar -xzf "$tarball" -C "$cache/ttf" --strip-components=2 --wildcards "${excludes[@]}" 'package/[3-8]00*/*.ttf'
    # The typefaces' licence travels with them.
    tar -xzf "$tarball" -O package/LICENSE_FONT >"$cache/ttf/$name-OFL.txt"
    touch "$stamp"
done
