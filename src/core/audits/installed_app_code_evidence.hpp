#pragma once

#include "common/clock.hpp"
#include "common/date.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What the package manager's records say of an installed application's code on disk: for a packaged
// program, whether its bytes are the ones its package installed, and which package and version; for a
// Flatpak app, the commit its deploy was checked out from. Nothing about running code.
struct InstalledAppCodeEvidence {
    enum class Status { valid, unavailable };
    enum class Source { package, flatpak };

    Status status = Status::unavailable;
    Source source = Source::package;               // which record a valid reading comes from
    std::optional<std::string> team;               // the package, or the Flatpak app id
    std::optional<std::string> identifier;         // the installed version, or the deploy's commit
    std::optional<bool> sandboxed;                 // true for a Flatpak app, which runs in its sandbox
    std::vector<std::string> declaredCapabilities; // a Flatpak app's declared permissions ("sockets=x11"), in its
                                                   // metadata's order; none for a packaged program
    std::optional<std::string> reason;             // why an unavailable reading is unavailable, when known
    Date checkedAt;

    // Where the records are.
    struct Records {
        std::string dpkgAdmin = "/var/lib/dpkg";
        std::vector<std::string> searchPath; // where a program named without a folder is looked up
        static Records forThisSystem();      // the above with $PATH
    };

    // The evidence for the app whose desktop entry is at `path` (absolute, no ".." component, ending in
    // ".desktop"; otherwise no file is touched). Reads files only, within the records' byte budgets; every
    // failure gives the unavailable evidence dated when the inspection began.
    static InstalledAppCodeEvidence inspect(std::string_view path, const Records& records, const Clock& clock);
    // The same with this system's records and clock.
    static InstalledAppCodeEvidence inspect(std::string_view path);

    friend bool operator==(const InstalledAppCodeEvidence&, const InstalledAppCodeEvidence&) = default;
};

// Runs inspections one at a time, off the caller's thread of choice: checking a program's bytes against its
// package reads the whole file and can take long. Thread-safe.
class InstalledAppCodeEvidenceReader {
public:
    InstalledAppCodeEvidenceReader();
    InstalledAppCodeEvidenceReader(InstalledAppCodeEvidence::Records records, std::shared_ptr<const Clock> clock);

    InstalledAppCodeEvidence inspect(std::string_view path);

private:
    InstalledAppCodeEvidence::Records records_;
    std::shared_ptr<const Clock> clock_;
    std::mutex mutex_;
};

} // namespace pv
