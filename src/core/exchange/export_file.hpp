#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace pv {

// Writing an exported document to the file the user picked in a save panel. The bytes go to a temporary
// file beside the target (mode 0600), every write, the flush to disk and the close are checked, and only
// then does a rename put it in place: a full disk or any other failure reports why and leaves an earlier
// file at that path untouched. A target that exists must be a regular file; a link of the user's own to one is
// followed (as the save panel does) and the file it names is replaced, the link kept. A link that belongs to
// another user, a fifo, a device or a folder there is refused and left as it is.
struct ExportFile {
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Throws Failure, whose text says what failed and why (e.g. "... : No space left on device").
    static void write(const std::filesystem::path& target, std::string_view bytes);

    ExportFile() = delete;
};

} // namespace pv
