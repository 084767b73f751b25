/*
 * Keeps a bounded journal of stop requests and what later samples show about their targets. A
 * recorded request adds a note and a watch; later samples and presence checks are compared with
 * the watches and add notes about missing processes, possible successors and confirmed exits.
 * Notes and watches expire by the same 24-hour rule, applied before new observations are added.
 * Notes can be restored from storage, but watches cannot, so restored notes gain no follow-up.
 */
#include "knowledge/process_lifecycle_journal.hpp"

#include "common/text.hpp"
#include "common/uuid.hpp"
#include "knowledge/process_understanding_texts.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace pv {
namespace {

bool finite(Date date) {
    return std::isfinite(date.unixSeconds());
}

// Kept by a pruning step at `now`: not after it and at most the retention before it (both ends kept).
bool withinRetention(Date date, Date now) {
    // With now at 100000 s, a date of 13600 s is exactly 86400 s old and stays, while 13599 s is
    // dropped.
    return finite(date) && !(date > now) && !(now.since(date) > ProcessLifecycleJournal::retentionSeconds);
}

// The fixed parts of the successor notes, which also tell them apart from a stop's own notes.
constexpr std::string_view successorOpening = "Matching executable observed as PID ";
// This note starts with a number, as in "2 more processes of the same executable", so it is
// recognised by searching for this middle part, not by its opening.
constexpr std::string_view countedSuccessorsMiddle = " of the same executable observed after the stop request for PID ";
constexpr std::string_view launchCauseUnknown = "Launch cause unknown; this does not prove an automatic restart.";

bool singleLine(std::string_view text) {
    return text.find_first_of("\n\r") == std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The canonical upper-case form of UUID text in either case, or nothing when it is not UUID text.
std::optional<std::string> canonicalUUID(std::string_view text) {
    // 32 hexadecimal digits and four hyphens make 36 characters.
    if (text.size() != 36) return std::nullopt;
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (out[i] != '-') return std::nullopt;
        } else if (hexValue(out[i]) < 0) {
            return std::nullopt;
        } else if (out[i] >= 'a') {
            // Only a to f can get here, since hexValue has already rejected every other character
            // from 'a' upwards.
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

std::string ProcessLifecycleJournal::Event::newID() {
    return randomUUID();
}

Json ProcessLifecycleJournal::Event::toJson() const {
    Json object = Json::object();
    json::put(object, "id", id);
    json::put(object, "date", date);
    json::put(object, "executable", executable);
    json::put(object, "uid", uid);
    json::put(object, "text", text);
    return object;
}

// Throws when the id is not UUID text. Age, path and text limits are not checked here;
// validPersistedEvents applies them when a journal is built from the events.
ProcessLifecycleJournal::Event ProcessLifecycleJournal::Event::fromJson(const Json& object) {
    Event event;
    const auto id = json::require<std::string>(object, "id");
    const auto canonical = canonicalUUID(id);
    if (!canonical) throw JsonDecodeError("id", "expected UUID text");
    event.id = *canonical;
    event.date = json::require<Date>(object, "date");
    event.executable = json::require<std::string>(object, "executable");
    event.uid = json::require<std::uint32_t>(object, "uid");
    event.text = json::require<std::string>(object, "text");
    return event;
}

ProcessLifecycleJournal::ProcessLifecycleJournal(std::vector<Event> events, Date at)
    : events_(validPersistedEvents(std::move(events), at)) {}

void ProcessLifecycleJournal::prune(Date now) {
    std::erase_if(events_, [&](const Event& e) { return !withinRetention(e.date, now); });
    std::erase_if(watches_, [&](const Watch& w) { return !withinRetention(w.date, now); });
}

void ProcessLifecycleJournal::expire(Date at) {
    prune(at);
}

// Judged by wording alone, so notes restored from storage are recognised as well as new ones.
bool ProcessLifecycleJournal::isSuccessorNote(std::string_view text) {
    return text.starts_with(successorOpening) || text.find(countedSuccessorsMiddle) != std::string_view::npos;
}

bool ProcessLifecycleJournal::append(const LiveProcess& about, Date date, std::string text) {
    // Kept in the form the stored file can hold, so that a path that is no valid UTF-8 still matches its
    // events after they were saved and read back.
    events_.push_back(Event{Event::newID(), date, text::validUtf8(about.executable()), about.uid(), std::move(text)});
    if (events_.size() <= maximumEvents) return true;
    // The new note itself is the last candidate: a successor note is dropped rather than a stop's own.
    const auto successor =
        std::find_if(events_.begin(), events_.end(), [](const Event& e) { return isSuccessorNote(e.text); });
    // Decided before the erase, which invalidates the iterator. If the only successor note is the
    // new one, it is removed and the result is false. If there is none at all, the iterator equals
    // end(), the oldest note goes and the new one stays.
    const bool keptNew = successor != events_.end() - 1;
    events_.erase(successor != events_.end() ? successor : events_.begin());
    return keptNew;
}

void ProcessLifecycleJournal::record(const LiveProcess& target, Date at, bool force, bool signalSent,
                                     const std::vector<LiveProcess>& observed,
                                     std::optional<std::string_view> request) {
    if (!signalSent || target.executable().empty() || !finite(at)) return;
    prune(at);
    // A repeated request for the same instance replaces its watch, so the missing and exit flags,
    // the successor count and the request date start over. It also keeps identities unique among
    // the watches, which confirmExit relies on.
    std::erase_if(watches_, [&](const Watch& w) { return w.process.id() == target.id(); });

    std::unordered_set<ProcessIdentity> seen;
    for (const auto& p : observed) {
        if (seen.size() >= maximumSeen) break;
        if (p.uid() == target.uid() && p.executable() == target.executable()) seen.insert(p.id());
    }
    watches_.push_back(Watch{target, at, false, false, std::move(seen)});
    // The oldest watches go first: adding a 101st removes the one at the front. Its notes stay,
    // but no further observations are made for it.
    if (watches_.size() > maximumWatches)
        watches_.erase(watches_.begin(),
                       watches_.begin() + static_cast<std::ptrdiff_t>(watches_.size() - maximumWatches));

    // An explicit request wording takes precedence over the force flag.
    const std::string_view wording = request ? *request : force ? forceStopWording : stopWording;
    append(target, at, fmt::format("{} sent to PID {}; exit not yet confirmed.", wording, target.id().pid));
}

void ProcessLifecycleJournal::observe(const std::vector<LiveProcess>& processes, Date now) {
    if (!finite(now)) return;
    prune(now);
    if (watches_.empty()) return;

    std::unordered_set<ProcessIdentity> present;
    present.reserve(processes.size());
    for (const auto& p : processes)
        present.insert(p.id());

    std::vector<const LiveProcess*> successors;
    for (auto& watch : watches_) {
        const LiveProcess& watched = watch.process;
        // Noted once per watch, even if the process reappears and vanishes again, and not at all
        // after a confirmed exit. The watch stays pending, because absence from a sample is no
        // proof of exit.
        if (!present.contains(watched.id()) && !watch.missingReported && !watch.exitConfirmed) {
            watch.missingReported = true;
            append(watched, now,
                   fmt::format("PID {} no longer observed. Exit is not confirmed by a missing sample.",
                               watched.id().pid));
        }

        successors.clear();
        const double requestedUnix = watch.date.unixSeconds();
        for (const auto& p : processes) {
            if (p.uid() != watched.uid() || p.executable() != watched.executable()) continue;
            // Processes already running at the request, or handled in an earlier pass, are skipped
            // here, so each successor is counted once per watch.
            if (p.id() == watched.id() || watch.seen.contains(p.id())) continue;
            // Start times are in microseconds and the request in seconds: a start of
            // 1700000000500000 becomes 1700000000.5 and counts for a request at 1700000000. Equal
            // times do not count as later.
            if (!(static_cast<double>(p.id().started) / 1'000'000.0 > requestedUnix)) continue;
            if (!ProcessUnderstandingTexts::startDate(p.id(), now)) continue;
            successors.push_back(&p);
        }
        // Looks at this pass only: two successors in one sample are both marked ambiguous, while
        // two arriving in separate samples are not.
        const bool ambiguous = successors.size() >= 2;
        const std::size_t countedBefore = watch.successors;
        for (const LiveProcess* successor : successors) {
            // Once the seen set holds 8192 identities, further successors are neither noted nor
            // counted; without room to remember them they would be reported again on every pass.
            if (watch.seen.size() > maximumSeen - 1) break;
            watch.seen.insert(successor->id());
            // The count goes on past the limit while individual notes stop. Five successors in a
            // first pass give three notes and a line saying "2 more"; a sixth in a later pass
            // turns it into "3 more".
            if (++watch.successors > maximumSuccessorNotes) continue;
            append(watched, now,
                   fmt::format("{}{} after the stop request for PID {}. {}{}", successorOpening,
                               successor->id().pid, watched.id().pid,
                               ambiguous ? "Multiple candidates; association is ambiguous. " : "",
                               launchCauseUnknown));
        }
        // The comparison with the earlier count leaves the line and its date alone when a pass
        // finds nobody new.
        if (watch.successors > maximumSuccessorNotes && watch.successors != countedBefore) {
            // One line counts the rest: it is written anew at the end, with the latest count and date.
            std::erase_if(events_, [&](const Event& e) { return e.id == watch.countedEvent; });
            const std::size_t more = watch.successors - maximumSuccessorNotes;
            const bool kept =
                append(watched, now,
                       fmt::format("{} more {}{}{}. {}", more, more == 1 ? "process" : "processes",
                                   countedSuccessorsMiddle, watched.id().pid, launchCauseUnknown));
            // If the full journal dropped the new line, the last event is some other note;
            // remembering its id would delete that note on the next rewrite.
            watch.countedEvent = kept ? events_.back().id : std::string();
        }
    }
}

void ProcessLifecycleJournal::confirmExit(const ProcessIdentity& identity, ProcessPresence presence,
                                          Date at) {
    // Any other presence result proves no exit and leaves the watch pending.
    if (presence != ProcessPresence::gone || !finite(at)) return;
    prune(at);
    for (auto& watch : watches_) {
        if (watch.process.id() != identity || watch.exitConfirmed) continue;
        // The watch itself remains, so successors are still noted after the exit until it expires
        // or is displaced.
        watch.exitConfirmed = true;
        append(watch.process, at,
               fmt::format("Exit confirmed for PID {}: the original process identity is no longer present. "
                           "This does not establish why it exited.",
                           identity.pid));
        return;
    }
}

std::vector<ProcessIdentity> ProcessLifecycleJournal::pendingExitChecks() const {
    std::vector<ProcessIdentity> out;
    for (const auto& watch : watches_)
        if (!watch.exitConfirmed) out.push_back(watch.process.id());
    return out;
}

std::vector<ProcessLifecycleJournal::Event>
ProcessLifecycleJournal::events(const LiveProcess& process) const {
    std::vector<Event> out;
    // Events store the path in this converted form; comparing the raw path would miss those whose
    // bytes are not valid UTF-8.
    const std::string executable = text::validUtf8(process.executable());
    for (const auto& e : events_)
        if (e.uid == process.uid() && e.executable == executable) out.push_back(e);
    return out;
}

std::vector<ProcessLifecycleJournal::Event>
ProcessLifecycleJournal::validPersistedEvents(std::vector<Event> events, Date at) {
    // Without a finite reference date no age can be judged, so nothing is restored.
    if (!finite(at)) return {};
    std::erase_if(events, [&](const Event& e) {
        const bool executableOK = e.executable.starts_with('/') &&
                                  e.executable.size() <= maximumExecutableBytes && singleLine(e.executable);
        const bool textOK = !e.text.empty() && e.text.size() <= maximumTextBytes && singleLine(e.text);
        return !(withinRetention(e.date, at) && executableOK && textOK);
    });
    // Trims purely by position: of 520 valid events the first 20 go. Unlike append, it gives
    // successor notes no lower rank.
    if (events.size() > maximumEvents)
        events.erase(events.begin(),
                     events.begin() + static_cast<std::ptrdiff_t>(events.size() - maximumEvents));
    return events;
}

} // namespace pv
