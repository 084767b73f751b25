/*
 * Turns an imported profile into the text lines and the choice of stacks that its sheet shows,
 * without changing the profile. For a thread, heaviestStacks picks the stacks and stackLine words
 * one of them. The picked stacks are pointers into the thread's own list, so the thread must
 * outlive them and its list must not change meanwhile.
 */
#include "exchange/profile_sheet_texts.hpp"

#include "common/display_format.hpp"

#include <algorithm>

namespace pv {

std::string ProfileSheetTexts::formatLine(const ImportedProfile& profile) {
    return profile.format + " \u00b7 weights in " + profile.unit;
}

std::string ProfileSheetTexts::timestampLine(const ImportedProfile& profile) {
    return "Report timestamp (as written): " +
           profile.recordedAtText.value_or("unavailable; no absolute clock was established");
}

bool ProfileSheetTexts::hasMainThread(const ImportedProfile& profile) {
    return std::any_of(profile.threads.begin(), profile.threads.end(),
                       [](const ImportedThread& thread) { return thread.isMain; });
}

std::vector<const StackObservation*> ProfileSheetTexts::heaviestStacks(const ImportedThread& thread) {
    std::vector<const StackObservation*> top;
    // One slot more than the result needs, because a heavier stack is inserted before the lightest
    // is dropped.
    top.reserve(heaviestCount + 1);
    for (const StackObservation& stack : thread.stacks) {
        // Only a strictly heavier stack goes ahead of one already kept, so equal weights keep their order.
        auto place = std::find_if(top.begin(), top.end(), [&](const StackObservation* kept) {
            return stack.weight() > kept->weight();
        });
        if (place == top.end() && top.size() == heaviestCount) continue;
        top.insert(place, &stack);
        // Weights 5, 7, 5, 9 give 7, 5, 5 after three stacks; the 9 goes in front and the later 5
        // falls off.
        if (top.size() > heaviestCount) top.pop_back();
    }
    return top;
}

std::string ProfileSheetTexts::stackLine(const StackObservation& stack, std::string_view unit) {
    std::string line = display::fixed(stack.weight(), 1) + " " + std::string(unit) + ": ";
    const std::vector<std::string> frames = stack.frames();
    // Eight frames with five shown start at index 3, so the callers nearest the thread's start are
    // cut and the leaf stays.
    const std::size_t first = frames.size() > shownFrames ? frames.size() - shownFrames : 0;
    for (std::size_t i = first; i < frames.size(); ++i) {
        if (i > first) line += " \u2192 ";
        line += frames[i];
    }
    return line;
}

} // namespace pv
