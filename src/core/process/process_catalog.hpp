#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pv {

// Well-known Linux system and desktop daemons, recognised by the exact file name of an executable in a
// folder only the system's packages write to. A match is a classification hint, never proof of who
// published the executable.
struct ProcessCatalog {
    struct Entry {
        std::string_view name;     // exact executable file name, case-sensitive
        std::string_view role;     // one sentence
        std::string_view category; // short area label
        // Where the role can be read: the daemon's manual page ("systemd-journald(8)"), or its project's
        // documentation where the daemon has no manual page.
        std::string_view manual;

        // "systemd-journald(8) · catalog v2"
        std::string source() const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // All rows, in their fixed order.
    static std::span<const Entry> entries();

    // The row for an executable path under a system folder, or nothing. Pure; any thread.
    static std::optional<Entry> match(std::string_view executable);
};

} // namespace pv
