#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pv {

// Well-known system daemons, recognised by the exact file name of an executable in a system folder. A match
// is a classification hint, never proof of who published the executable.
struct ProcessCatalog {
    struct Entry {
        std::string_view name;     // exact executable file name, case-sensitive
        std::string_view role;     // one sentence
        std::string_view category; // short area label

        // "macOS cfprefsd(8) · catalog v2"
        std::string source() const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // All rows, in their fixed order.
    static std::span<const Entry> entries();

    // The row for an executable path under a system prefix, or nothing. Pure; any thread.
    static std::optional<Entry> match(std::string_view executable);
};

} // namespace pv
