#pragma once

// ICU's common data: the one block its data library holds, a table of contents of named items ("icudt72l/
// brkitr/char.brk", ...) followed by the items. ICU takes any such block it is handed, and an item it looks
// for under its own version's name is simply missing from another version's block; so the block is checked
// before it is handed over. Pure; any thread.

#include <cstddef>
#include <span>

namespace pv {

struct ICUCommonData {
    // Whether `block` is a common-data block this build of ICU can use: the common-data header in this
    // machine's byte order and character family, a table of contents of at least one item lying inside the
    // block, and the first item named below this ICU version's package ("icudt72l/"). Reads only inside
    // `block`.
    static bool isThisVersion(std::span<const std::byte> block);
};

} // namespace pv
