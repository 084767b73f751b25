#pragma once

// What the sheet of an imported profile shows, derived from the profile: the line naming its format and
// unit, its own timestamp as written, whether a main thread was recognised, and for each thread its three
// heaviest stacks written as lines. The window side only places them.

#include "exchange/imported_profile.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ProfileSheetTexts {
    static constexpr std::string_view title = "Thread-stack evidence";
    static constexpr std::string_view done = "Done";
    static constexpr std::string_view missingMainThread =
        "Main thread was not identified. This report cannot assess its sampled activity.";
    // How to make a file this sheet can read on this system; the last sentence is what matters whatever
    // the tool.
    static constexpr std::string_view closingInstruction =
        "For a stalled app, record its process with perf record -g -p <pid> \u2192 save perf script > "
        "file.txt. Import the saved file here. Capture during the delay; an idle stack after it ends cannot "
        "explain the earlier stall.";

    static constexpr std::size_t heaviestCount = 3;
    static constexpr std::size_t shownFrames = 5;

    // "<format> · weights in <unit>".
    static std::string formatLine(const ImportedProfile& profile);
    // "Report timestamp (as written): " and the profile's own text, or the words saying there is none.
    static std::string timestampLine(const ImportedProfile& profile);
    static bool hasMainThread(const ImportedProfile& profile);

    // The thread's heaviest stacks, at most three, largest weight first; of equal weights the one the
    // importer gave first comes first. One pass over the stacks: a thread can hold 200,000 of them.
    static std::vector<const StackObservation*> heaviestStacks(const ImportedThread& thread);
    // "12.0 observations: caller → … → leaf": the weight with one fraction digit and a point whatever the
    // locale, the unit, and the last five frames, outermost first.
    static std::string stackLine(const StackObservation& stack, std::string_view unit);

    ProfileSheetTexts() = delete;
};

} // namespace pv
