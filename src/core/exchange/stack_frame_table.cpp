/*
 * Turns frame names into handles and stacks into chains of nodes linked to their callers, doing
 * the text checks while the table is filled. A name is searched for marker words once; adding a
 * node merges its idle markers with those its parent has already gathered. The leaf and path
 * questions then need only bit tests. A name must be added before a node that uses it, and a
 * parent before its child, because handles are indexes into the two vectors.
 */
#include "exchange/stack_frame_table.hpp"

#include "common/text.hpp"

#include <array>
#include <stdexcept>

namespace pv {
namespace {

enum Trait : std::uint8_t {
    waitWord = 1 << 0,
    runLoopService = 1 << 1,
    machMessage = 1 << 2,
    nextEvent = 1 << 3,
    // "nsapplication run" can also straddle two frames: the first ends with "nsapplication" and the next
    // begins with "run", the joining space standing between them.
    endsWithApplication = 1 << 4,
    beginsWithRun = 1 << 5,
};

constexpr std::array<std::string_view, 7> waitWords{
    "unfair_lock", "mutex_lock", "semaphore_wait", "group_wait", "psynch", "pread", "kevent"};
constexpr std::string_view applicationRun = "nsapplication run";
constexpr std::string_view application = "nsapplication";
constexpr std::string_view run = "run";
constexpr std::uint8_t idleSignature = runLoopService | machMessage | nextEvent;

std::uint8_t traitsOf(std::string_view name) {
    const std::string lower = text::lowercased(name);
    const auto holds = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    std::uint8_t traits = 0;
    for (std::string_view word : waitWords)
        if (holds(word)) {
            traits |= waitWord;
            break;
        }
    if (holds("cfrunloopservicemachport")) traits |= runLoopService;
    if (holds("mach_msg")) traits |= machMessage;
    if (holds("nextevent") || holds(applicationRun)) traits |= nextEvent;
    if (std::string_view(lower).ends_with(application)) traits |= endsWithApplication;
    if (std::string_view(lower).starts_with(run)) traits |= beginsWithRun;
    return traits;
}

} // namespace

StackFrameTable::Name StackFrameTable::addName(std::string name) {
    if (names_.size() == maximumNames) throw std::length_error("too many frame names");
    // Has to run before the move below, which may leave `name` empty.
    const std::uint8_t traits = traitsOf(name);
    names_.push_back(NameEntry{std::move(name), traits});
    return static_cast<Name>(names_.size() - 1);
}

StackFrameTable::Node StackFrameTable::addNode(Node parent, Name name) {
    const std::uint8_t own = names_[name].traits;
    // Only the three idle bits travel down the path; the wait and straddling bits describe a
    // single name and stay with it.
    std::uint8_t path = own & idleSignature;
    if (parent != none) {
        const NodeEntry& up = nodes_[parent];
        path |= up.pathTraits();
        // This is the only marker with a space in it, so it is the only one that can span two
        // joined frames.
        if ((names_[up.name()].traits & endsWithApplication) && (own & beginsWithRun)) path |= nextEvent;
    }
    nodes_.push_back(NodeEntry{parent, name | static_cast<std::uint32_t>(path) << 24});
    return static_cast<Node>(nodes_.size() - 1);
}

std::size_t StackFrameTable::depth(Node node) const {
    std::size_t depth = 0;
    for (; node != none; node = nodes_[node].parent)
        ++depth;
    return depth;
}

std::vector<std::string_view> StackFrameTable::path(Node node) const {
    // Links run from leaf to root, so the slots are filled from the back. The views point into
    // names_, so a later addName may invalidate them.
    std::vector<std::string_view> out(depth(node));
    for (std::size_t i = out.size(); i > 0; --i) {
        out[i - 1] = names_[nodes_[node].name()].text;
        node = nodes_[node].parent;
    }
    return out;
}

bool StackFrameTable::leafWaits(Node node) const {
    return node != none && (names_[nodes_[node].name()].traits & waitWord);
}

bool StackFrameTable::pathIdles(Node node) const {
    return node != none && (nodes_[node].pathTraits() & idleSignature) == idleSignature;
}

} // namespace pv
