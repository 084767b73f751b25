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

    // Adds one frame name (already cleaned) and returns its handle.
    Name addName(std::string name);
    // Adds a frame named `name` under `parent` (`none` for an outermost frame) and returns it.
    Node addNode(Node parent, Name name);

    std::size_t nodeCount() const { return nodes_.size(); }
    // Number of frames from the root down to `node` (0 for `none`).
    std::size_t depth(Node node) const;
    std::string_view name(Node node) const { return names_[nodes_[node].name].text; }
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
    struct NodeEntry {
        Node parent;
        Name name;
        std::uint32_t depth;
        std::uint8_t pathTraits;
    };

    std::vector<NameEntry> names_{};
    std::vector<NodeEntry> nodes_{};
};

} // namespace pv
