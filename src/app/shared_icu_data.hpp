#pragma once

// The executable carries ICU's code but not its 30 MB of data: the data is the system's shared library, the
// same file the application library maps, opened at start and handed to ICU before any text is read.

#include <optional>
#include <string>

namespace pv {

struct SharedICUData {
    // Opens ICU's shared data library and makes it ICU's common data, once its block is checked to be this
    // ICU version's, ICU has taken it and a character break iterator can be made from it. Without it ICU
    // finds no data, as it would with none installed, and text is handled by code point. Answers the one
    // line to say on standard error when that happened, or nothing when ICU has its data.
    static std::optional<std::string> use();

    SharedICUData() = delete;
};

} // namespace pv
