/*
 * Holds a call stack as a leaf node in a frame table, and sums stack weights to choose how a
 * thread is described. A stack built from a list of frames gets its own table, while the other
 * constructor takes a table that several stacks can share. The description depends on shares of
 * weight, not on the number of stacks.
 */
#include "exchange/imported_profile.hpp"

#include "common/text.hpp"

namespace pv {
namespace {

std::shared_ptr<const StackFrameTable> tableOf(const std::vector<std::string>& frames,
                                               StackFrameTable::Node& leaf) {
    auto table = std::make_shared<StackFrameTable>();
    leaf = StackFrameTable::none;
    // Each frame is added under the one before it, so the last becomes the leaf; an empty list
    // leaves the leaf at none.
    for (const auto& frame : frames)
        leaf = table->addNode(leaf, table->addName(frame));
    return table;
}

} // namespace

StackObservation::StackObservation(const std::vector<std::string>& frames, double weight)
    : leaf_(StackFrameTable::none), weight_(weight) {
    // Done in the body because tableOf writes leaf_, and a member initializer running afterwards
    // would overwrite that result.
    table_ = tableOf(frames, leaf_);
}

StackObservation::StackObservation(std::shared_ptr<const StackFrameTable> table, StackFrameTable::Node leaf,
                                   double weight)
    : table_(std::move(table)), leaf_(leaf), weight_(weight) {}

std::vector<std::string> StackObservation::frames() const {
    const auto path = table_->path(leaf_);
    return std::vector<std::string>(path.begin(), path.end());
}

double ImportedThread::totalWeight() const {
    double total = 0;
    for (const auto& stack : stacks)
        total += stack.weight();
    return total;
}

std::string_view ImportedThread::interpretation() const {
    if (!isMain) return otherThreadReading;
    double waiting = 0, idle = 0, total = 0;
    for (const auto& stack : stacks) {
        total += stack.weight();
        if (stack.endsInWait()) waiting += stack.weight();
        if (stack.showsIdleEventLoop()) idle += stack.weight();
    }
    // Waiting is tested first and wins a tie: 5 waiting and 5 idle of 10 give the wait reading.
    // Without total > 0, a thread with no stacks would pass as 0 >= 0.
    if (total > 0 && waiting >= total / 2) return waitReading;
    if (total > 0 && idle >= total / 2) return idleReading;
    return mainThreadReading;
}

bool isMainThreadName(std::string_view name) {
    const std::string lower = text::lowercased(name);
    return lower.find("main thread") != std::string::npos ||
           lower.find("com.apple.main-thread") != std::string::npos;
}

} // namespace pv
