#!/usr/bin/env bash
# Fetches the four assistant marks of the kit's footer into a cache outside the repository and writes
# them as a C++ header (nothing of it is committed):
#   scripts/lib/fetch_marks.sh <cache folder> <header to write>
# The marks are single-path 24 x 24 icons of the pinned npm package @iconify-json/ri (Remix Icon,
# Apache-2.0); npm checks the tarball's integrity. The licence notice is kept beside them in <cache>/marks.
# Run by the CMake configure step; quick once the cache is full.
set -euo pipefail
cache="$1"
header="$2"
version=1.2.10
folder="$cache/marks"
mkdir -p "$folder"
tarball="$folder/iconify-json-ri-$version.tgz"
if [ ! -s "$tarball" ]; then
    (cd "$folder" && npm pack --silent "@iconify-json/ri@$version" >/dev/null)
fi
tar -xzf "$tarball" -C "$folder" package/icons.json package/info.json
node - "$folder/package/icons.json" "$header.tmp" <<'JS'
const fs = require("fs");
const [icons, out] = process.argv.slice(2);
const set = JSON.parse(fs.readFileSync(icons, "utf8"));
const marks = { claude: "claude-fill", chatgpt: "openai-fill", perplexity: "perplexity-fill", grok: "grok-ai-fill" };
let text = "// Generated at configure time by scripts/lib/fetch_marks.sh from the npm package @iconify-json/ri\n" +
    "// (Remix Icon, Apache-2.0): the assistants' marks as path data in a 24 x 24 box. Not committed.\n" +
    "#pragma once\n\nnamespace tw::assistant_artwork {\n\n";
for (const [name, icon] of Object.entries(marks)) {
    const entry = set.icons[icon];
    if (!entry) throw new Error("no icon " + icon);
    if ((entry.width || set.width || 16) !== 24 || (entry.height || set.height || 16) !== 24) throw new Error(icon + " is not 24 x 24");
    const paths = [...entry.body.matchAll(/<path[^>]*\sd="([^"]+)"/g)];
    if (paths.length !== 1) throw new Error(icon + " is not a single path");
    if (!/^[0-9A-Za-z .,+-]+$/.test(paths[0][1])) throw new Error(icon + " has unexpected characters");
    text += `inline constexpr const char* ${name} = "${paths[0][1]}";\n`;
}
text += "\n} // namespace tw::assistant_artwork\n";
fs.writeFileSync(out, text);
JS
mv "$header.tmp" "$header"
# The marks' licence travels with them.
{
    echo "The assistant marks of the kit's footer are icons of Remix Icon (https://github.com/Remix-Design/RemixIcon),"
    echo "taken from the npm package @iconify-json/ri $version, licensed under the Apache License 2.0:"
    echo
    cat /usr/share/common-licenses/Apache-2.0 2>/dev/null || echo "https://www.apache.org/licenses/LICENSE-2.0"
} >"$folder/Marks-LICENSE.txt"
