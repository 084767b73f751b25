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

    // The category of the desktop's file indexers (Tracker, LocalSearch, Baloo).
    static constexpr std::string_view fileIndexing = "Search indexing";

    // All rows, in their fixed order.
    static std::span<const Entry> entries();

    // The row for an executable path under a system folder, or nothing. Pure; any thread.
    static std::optional<Entry> match(std::string_view executable);

    // Whether a process name, as the sampler reports it, is that of a file indexer of the catalogue: its
    // whole name, or the first 15 bytes the kernel keeps of a longer one when the sampler could not
    // complete it ("tracker-miner-f"). Case-sensitive, as the names are.
    static bool isFileIndexer(std::string_view processName);
};

} // namespace pv
