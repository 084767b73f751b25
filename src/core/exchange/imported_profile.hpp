#pragma once

// A sampled stack profile that another tool recorded, as the importer hands it over: threads with their
// weighted stacks and a cautious reading of the main thread. It is independent evidence: never tied to a
// live process, never stored and never sent anywhere.

#include "exchange/stack_frame_table.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// One sampled stack and how much of the profile it stands for.
class StackObservation {
public:
    // A stack of its own, outermost caller first.
    StackObservation(const std::vector<std::string>& frames, double weight);
    // The stack ending at `leaf` of a table the importer shares between the stacks of one profile.
    StackObservation(std::shared_ptr<const StackFrameTable> table, StackFrameTable::Node leaf, double weight);

    // The frame names, outermost caller first, the leaf last (copies, so they outlive the profile).
    std::vector<std::string> frames() const;
    std::size_t frameCount() const { return table_->depth(leaf_); }
    // In the thread's unit; always greater than 0.
    double weight() const { return weight_; }

    // The leaf, lower-cased, names a synchronisation or I/O wait (a stack without frames never does).
    bool endsInWait() const { return table_->leafWaits(leaf_); }
    // The stack, joined and lower-cased, shows the event loop waiting for its next event.
    bool showsIdleEventLoop() const { return table_->pathIdles(leaf_); }

    friend bool operator==(const StackObservation& a, const StackObservation& b) {
        return a.weight_ == b.weight_ && a.table_->path(a.leaf_) == b.table_->path(b.leaf_);
    }

private:
    std::shared_ptr<const StackFrameTable> table_;
    StackFrameTable::Node leaf_;
    double weight_;
};

struct ImportedThread {
    static constexpr std::string_view otherThreadReading =
        "Thread role not established; inspect its recorded stacks.";
    static constexpr std::string_view waitReading =
        "Main thread repeatedly sampled in a synchronization/I/O wait. The wait owner and its connection to "
        "your delay are unknown.";
    static constexpr std::string_view idleReading =
        "Main thread mostly sampled waiting for the next event. This is consistent with normal event-loop "
        "idling; it is not evidence of a hang.";
    static constexpr std::string_view mainThreadReading =
        "Main-thread stacks were captured. Sampled locations alone do not establish whether it was running, "
        "blocked or causing a delay.";

    // As the file gives it, cleaned.
    std::string name{};
    // Recognised by the main-thread rule (isMainThreadName).
    bool isMain = false;
    // The unit of the stack weights.
    std::string unit{};
    // In the order the reader produced them; may be empty.
    std::vector<StackObservation> stacks{};

    // Sum of the stack weights (0 without stacks).
    double totalWeight() const;
    // The cautious reading of the thread: for the main thread a wait wins over idling when both reach half
    // of the weight; any other thread's role is left open.
    std::string_view interpretation() const;

    bool operator==(const ImportedThread&) const = default;
};

struct ImportedProfile {
    static constexpr std::string_view speedscopeFormat = "Sampled speedscope";
    static constexpr std::string_view sampleProcessFormat = "Apple Sample Process";
    static constexpr std::string_view perfScriptFormat = "Linux perf samples";
    static constexpr std::string_view limitationText =
        "This file is independent evidence; it is not attached to a live PID. Stack weights are sampled "
        "locations, not CPU percentages, continuous hang duration or measured input-response latency. "
        "Missing "
        "symbols and sampling gaps limit interpretation. Nothing is uploaded.";

    // A fresh random UUID per import (upper-case text): the profile is identified by it.
    std::string id{};
    // speedscopeFormat, sampleProcessFormat or perfScriptFormat.
    std::string format{};
    // The weight unit of the whole profile.
    std::string unit{};
    // In file order.
    std::vector<ImportedThread> threads{};
    std::string limitation = std::string(limitationText);
    // The report's own timestamp exactly as written (cleaned), when the format has one. The owner may
    // replace it.
    std::optional<std::string> recordedAtText{};

    bool operator==(const ImportedProfile&) const = default;
};

// A thread name marks the main thread when, lower-cased, it contains "main thread" or
// "com.apple.main-thread".
bool isMainThreadName(std::string_view name);

} // namespace pv
