#pragma once

// The texts of every process instance's live row as the latest pass made them: the decoded name,
// executable and working directory and the labels derived from them. A process runs the same program pass
// after pass, so a pass decodes and derives again only where the probe's bytes differ from the previous
// pass's; everything else is reused. Kept in two flat lists ordered by identity that swap roles each pass,
// so a steady pass allocates nothing here.
//
// The owning application of an instance comes from its control groups: the desktop entry of the application
// unit it runs in, else of the Flatpak instance it is (AppUnit), looked up in the applications index. The
// desktop ids are taken once per cgroup text; they are looked up again only when the index has changed
// since, so an instance seen before the index was built, or before its entry was installed, gets its
// application at the first pass after.

#include "platform/desktop_entry_files.hpp"
#include "platform/desktop_entry_index.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Where a pass of the text cache finds applications: the applications index, else the direct look-up of
// the few entry files of the ids met.
struct AppLookup {
    // Neither: no process gets an application from its control groups.
    const DesktopEntryIndex* index = nullptr;
    DesktopEntryFiles* files = nullptr;
    // The index's generation, read once at the start of the pass (the files' answers never change).
    std::uint64_t generation = 0;
    // Reads the Flatpak record (".flatpak-info") of the process with this id into its second argument;
    // false when it has none. Asked at most once per cgroup text of an instance, and only when no
    // application unit names it.
    std::function<bool(std::int32_t, std::string&)> flatpakInfo;

    bool enabled() const { return index != nullptr || files != nullptr; }
    std::shared_ptr<const DesktopEntryIndex::App> byId(std::string_view id) const {
        return index != nullptr ? index->byId(id) : files->byId(id);
    }
};

class ProcessTextCache {
public:
    struct Texts {
        std::string name; // an empty name reads "Process <pid>"
        std::string executable;
        std::string directory;
        // Of executable and name (and a script interpreter's arguments), with the application its control
        // groups name.
        LiveProcess::Labels labels;
    };

    using Applications = AppLookup;

    // The texts of this instance for these probe bytes, each taken up to its first zero byte: the name
    // cleaned for showing (probeText), the executable and directory as the bytes that name them; valid
    // until the next call. `arguments` reads the
    // instance's argument list; it is asked only when the labels are derived for a script interpreter.
    // `cgroup` is the instance's cgroup text, which names its application through `applications`.
    const Texts& texts(const ProcessIdentity& id, std::string_view name, std::string_view executable,
                       std::string_view directory, const AgentIdentity::ArgumentReader& arguments = {},
                       std::string_view cgroup = {}, const Applications& applications = {});

    // Whether this pass looked up a desktop id that the index does not hold (an application installed since
    // the index was last refreshed, or one without an entry): a refresh may find it.
    bool missedApplication() const { return missedApplication_; }

    // Ends the pass: instances it did not ask for are forgotten.
    void commit();

    void clear();
    std::size_t size() const { return current_.size(); }

private:
    struct Item {
        ProcessIdentity id;
        bool taken = false; // moved into the next pass already (an id asked for twice in one pass)
        // The probe bytes the texts were made from.
        std::string rawName;
        std::string rawExecutable;
        std::string rawDirectory;
        std::string rawCgroup;
        LiveProcess::Labels programLabels; // of executable and name alone
        std::vector<std::string> desktopIds; // of the cgroup text, in the order they are tried
        bool flatpak = false;                // they come from the Flatpak instance record, not a unit
        std::uint64_t appGeneration = 0;     // of the index when they were last looked up
        bool appLooked = false;
        Texts texts;
    };

    // The desktop ids of the instance's app unit, else of its Flatpak record (then `flatpak` is set).
    static std::vector<std::string> desktopIds(std::int32_t pid, std::string_view cgroup,
                                               const Applications& applications, bool& flatpak);

    std::vector<Item> current_; // ordered by (pid, start time)
    std::vector<Item> next_;
    bool missedApplication_ = false;
};

} // namespace pv
