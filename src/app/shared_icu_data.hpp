#pragma once

// The executable carries ICU's code but not its 30 MB of data: the data is the system's shared library, the
// same file the application library maps, opened at start and handed to ICU before any text is read.

namespace pv {

struct SharedICUData {
    // Opens ICU's shared data library and makes it ICU's common data. Without it, ICU finds no data, as
    // it would with none installed.
    static void use();

    SharedICUData() = delete;
};

} // namespace pv
