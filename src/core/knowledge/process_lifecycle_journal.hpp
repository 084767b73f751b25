#pragma once

#include "common/date.hpp"
#include "common/json.hpp"
#include "knowledge/process_presence.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pv {

// What the user asked the monitor to do to processes, and what was seen afterwards: the request, a watched
// process missing from a sample, a process with the same executable and owner starting after the request,
// and the confirmed exit of that exact instance. Every note states what was observed and what it does not
// establish; the journal never infers a cause.
//
// A plain value without locks; its owner keeps it on one thread. Only the events are stored; the watches
// live in memory, so after a relaunch the journal watches nothing.
class ProcessLifecycleJournal {
public:
    static constexpr std::size_t maximumEvents = 500;
    static constexpr std::size_t maximumWatches = 100;
    static constexpr std::size_t maximumSeen = 8192;
    // Successors of one watch noted one by one; any further ones are counted in one line, so that a busy
    // executable (a shell tool, a compiler) cannot fill the journal after one stop.
    static constexpr std::size_t maximumSuccessorNotes = 3;
    // Nothing older than this, or later than the current date, survives a pruning step.
    static constexpr double retentionSeconds = 86'400;
    // Bounds of a stored event's texts, in UTF-8 bytes.
    static constexpr std::size_t maximumExecutableBytes = 4096;
    static constexpr std::size_t maximumTextBytes = 2048;

    struct Event {
        // Canonical upper-case UUID text (8-4-4-4-12 hexadecimal digits).
        std::string id{};
        Date date{};
        // The watched process's executable path and owner.
        std::string executable{};
        std::uint32_t uid = 0;
        // One line.
        std::string text{};

        // A fresh random (version 4) UUID in canonical upper-case form.
        static std::string newID();

        bool operator==(const Event&) const = default;
        // All five keys written and required; "id" must be UUID text (either case, stored upper case).
        Json toJson() const;
        static Event fromJson(const Json& object);
    };

    ProcessLifecycleJournal() = default;
    // Restores stored events through validPersistedEvents; no watches.
    ProcessLifecycleJournal(std::vector<Event> events, Date at);

    // Notes, oldest first.
    const std::vector<Event>& events() const { return events_; }

    // Notes a sent stop or quit signal and starts watching the target. Nothing happens when the signal was
    // not sent, the target has no executable path or the date is not finite. `observed` is the latest
    // sample: its processes with the target's owner and executable are never reported as successors.
    void record(const LiveProcess& target, Date at, bool force, bool signalSent,
                const std::vector<LiveProcess>& observed,
                std::optional<std::string_view> request = std::nullopt);

    // Notes watched processes missing from a sample and processes that may have replaced them.
    void observe(const std::vector<LiveProcess>& processes, Date now);

    // Notes a confirmed exit; only `gone` counts, and only once per watch.
    void confirmExit(const ProcessIdentity& identity, ProcessPresence presence, Date at);

    // The pruning step alone.
    void expire(Date at);

    // Watched identities whose exit is not yet confirmed, in watch order.
    std::vector<ProcessIdentity> pendingExitChecks() const;

    // Events about this process's owner and exact executable, in stored order.
    std::vector<Event> events(const LiveProcess& process) const;

    // The rule for stored events, on load and on save: finite dates within the last 24 hours and not in
    // the future, an absolute single-line executable of at most 4096 bytes, a non-empty single-line text
    // of at most 2048 bytes; at most the newest 500 by stored order.
    static std::vector<Event> validPersistedEvents(std::vector<Event> events, Date at);

    // Texts of the notes.
    static constexpr std::string_view stopWording = "Stop signal";
    static constexpr std::string_view forceStopWording = "Force-stop signal";

private:
    struct Watch {
        LiveProcess process;
        Date date;
        bool missingReported = false;
        bool exitConfirmed = false;
        std::unordered_set<ProcessIdentity> seen;
        // Successors observed so far, and the event that counts those beyond the noted few.
        std::size_t successors = 0;
        std::string countedEvent{};
    };

    void prune(Date now);
    // Appends a note; beyond the cap the oldest successor notes go first, so that successors never push a
    // stop's own notes (request, missing, exit) out. Returns whether the new note was kept.
    bool append(const LiveProcess& about, Date date, std::string text);
    static bool isSuccessorNote(std::string_view text);

    std::vector<Event> events_;
    std::vector<Watch> watches_;
};

} // namespace pv
