#pragma once

// The frame names of one imported profile, kept as a forest: each node is one frame under its caller, and
// a sampled stack is the path from a root down to one node. Stacks that share callers share their nodes,
// so a call tree costs one node per frame line instead of one name per frame of every stack it yields (a
// 512-deep tree with many leaves would otherwise copy up to 512 names per leaf).
//
// Each node also carries what the main-thread reading asks of its whole path, worked out once when the
// node is added, so reading a thread never joins or lower-cases its stacks again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

class StackFrameTable {
public:
    using Node = std::uint32_t;
    using Name = std::uint32_t;
    // The parent of a root, and the leaf of a stack without frames.
    static constexpr Node none = UINT32_MAX;

    // Names a table can hold (the readers' limits stay far below it).
    static constexpr std::size_t maximumNames = std::size_t{1} << 24;

    // Adds one frame name (already cleaned) and returns its handle. Throws std::length_error past
    // maximumNames.
    Name addName(std::string name);
    // Adds a frame named `name` under `parent` (`none` for an outermost frame) and returns it.
    Node addNode(Node parent, Name name);

    // Number of frames from the root down to `node` (0 for `none`).
    std::size_t depth(Node node) const;
    // The frame names from the root down to `node`, outermost first.
    std::vector<std::string_view> path(Node node) const;

    // The leaf's name, lower-cased, holds one of the synchronisation or I/O wait words.
    bool leafWaits(Node node) const;
    // The stack's frames, joined with single spaces and lower-cased, hold the run-loop service, a Mach
    // message receive and an application event fetch: the signature of an idle event loop.
    bool pathIdles(Node node) const;

private:
    struct NameEntry {
        std::string text;
        std::uint8_t traits;
    };
    // Eight bytes a node: the name handle in the low 24 bits, the path's traits in the high 8.
    struct NodeEntry {
        Node parent;
        std::uint32_t nameAndTraits;

        Name name() const { return nameAndTraits & 0xFFFFFF; }
        std::uint8_t pathTraits() const { return static_cast<std::uint8_t>(nameAndTraits >> 24); }
    };

    std::vector<NameEntry> names_{};
    std::vector<NodeEntry> nodes_{};
};

} // namespace pv
