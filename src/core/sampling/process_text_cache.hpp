#pragma once

// The texts of every process instance's live row as the latest pass made them: the decoded name,
// executable and working directory and the labels derived from them. A process runs the same program pass
// after pass, so a pass decodes and derives again only where the probe's bytes differ from the previous
// pass's; everything else is reused. Kept in two flat lists ordered by identity that swap roles each pass,
// so a steady pass allocates nothing here.

#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pv {

class ProcessTextCache {
public:
    struct Texts {
        std::string name; // an empty name reads "Process <pid>"
        std::string executable;
        std::string directory;
        LiveProcess::Labels labels; // of executable and name (and a script interpreter's arguments)
    };

    // The texts of this instance for these probe bytes (each taken up to its first zero byte and decoded
    // as UTF-8 with invalid sequences replaced); valid until the next call. `arguments` reads the
    // instance's argument list; it is asked only when the labels are derived for a script interpreter.
    const Texts& texts(const ProcessIdentity& id, std::string_view name, std::string_view executable,
                       std::string_view directory, const AgentIdentity::ArgumentReader& arguments = {});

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
        Texts texts;
    };

    std::vector<Item> current_; // ordered by (pid, start time)
    std::vector<Item> next_;
};

} // namespace pv
