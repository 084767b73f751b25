/*
 * Walks the journal's vector backwards and builds one display row per event, so the last appended
 * comes out first. The overload without a locale only supplies the current one and forwards.
 */
#include "live/stop_history.hpp"

#include "common/date_text.hpp"

#include <algorithm>
#include <iterator>

namespace pv {

std::vector<StopHistory::Entry> StopHistory::entries(const std::vector<ProcessLifecycleJournal::Event>& events,
                                                     std::string_view timeLocale) {
    // The journal holds at most this many; a longer list is cut to its newest all the same.
    const std::size_t count = std::min(events.size(), ProcessLifecycleJournal::maximumEvents);
    std::vector<Entry> out;
    out.reserve(count);
    // Counting from the back means that an overlong list loses its oldest events; count never
    // exceeds the size, so the end stays in range.
    for (auto event = events.rbegin(); event != events.rbegin() + static_cast<std::ptrdiff_t>(count); ++event) {
        const std::string_view path = event->executable;
        // "/usr/bin/vim" gives "vim"; a path without a slash is shown whole.
        const std::size_t slash = path.rfind('/');
        const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
        const std::string time =
            date_text::format(event->date, date_text::Style::none, date_text::Style::medium, timeLocale);
        out.push_back(Entry{event->id, std::string(file) + " · " + time, event->text, event->executable});
    }
    return out;
}

std::vector<StopHistory::Entry> StopHistory::entries(const std::vector<ProcessLifecycleJournal::Event>& events) {
    return entries(events, date_text::currentTimeLocale());
}

} // namespace pv
