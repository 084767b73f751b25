// The Sample Process reader: the call graph of a sample report, one node per line, each indented deeper
// than its caller. An open-node stack rebuilds the tree; every node contributes its self count (its count
// minus its children's) as the weight of the stack from the thread's outermost frame down to it.

#include "exchange/profile_importer.hpp"
#include "exchange/profile_readers.hpp"
#include "records/incident_evidence.hpp"

#include <cstdint>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pv::profile_readers {
namespace {

constexpr std::string_view tooManyLines = "Too many report lines.";
constexpr std::string_view invalidCount = "The call-tree observation count is invalid.";
constexpr std::string_view tooDeep = "The call tree is too deep.";
constexpr std::string_view inconsistentCounts = "The call-tree counts are inconsistent.";
constexpr std::string_view noStacks = "No readable stacks found.";
constexpr std::string_view observations = "observations";

constexpr std::size_t maximumLines = 200'000;
constexpr std::size_t maximumThreads = 128;
constexpr std::size_t maximumOpenNodes = 512;
constexpr double maximumCount = 1e15;

constexpr std::string_view callGraphLine = "Call graph:";
constexpr std::string_view threadPrefix = "Thread_";
constexpr std::string_view dateLinePrefix = "Date/Time:";
constexpr std::string_view libraryMark = "  (in ";

[[noreturn]] void fail(std::string_view message) {
    throw ProfileImportError(std::string(message));
}

// Splits text into lines at every newline character: line feed, vertical tab, form feed, carriage return,
// next line (U+0085), line separator (U+2028) and paragraph separator (U+2029). A carriage return followed
// by a line feed leaves an empty line between them, and text ending in a newline ends with an empty line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // The next line, or nothing after the last one.
    std::optional<std::string_view> next() {
        if (done_) return std::nullopt;
        for (std::size_t i = position_; i < text_.size(); ++i) {
            const auto c = static_cast<unsigned char>(text_[i]);
            std::size_t width = 0;
            if (c >= 0x0A && c <= 0x0D)
                width = 1;
            else if (c == 0xC2 && i + 1 < text_.size() && static_cast<unsigned char>(text_[i + 1]) == 0x85)
                width = 2;
            else if (c == 0xE2 && i + 2 < text_.size() && static_cast<unsigned char>(text_[i + 1]) == 0x80 &&
                     (static_cast<unsigned char>(text_[i + 2]) == 0xA8 ||
                      static_cast<unsigned char>(text_[i + 2]) == 0xA9))
                width = 3;
            if (width > 0) {
                const std::string_view line = text_.substr(position_, i - position_);
                position_ = i + width;
                return line;
            }
        }
        done_ = true;
        return text_.substr(position_);
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
    bool done_ = false;
};

// One line of the call graph: "^([ +|:!]*)(([0-9]+)) +(.+)$", the tree drawing, the count, spaces and a
// non-empty name. Written out by hand because it runs on every line; the tests hold it against the regular
// expression.
struct TreeLine {
    // Where the count begins, which is also the length of the drawing (ASCII only, so bytes and UTF-16 code
    // units agree).
    std::size_t depth;
    std::string_view count;
    std::string_view name;
};

std::optional<TreeLine> matchTreeLine(std::string_view line) {
    std::size_t p = 0;
    while (p < line.size() &&
           (line[p] == ' ' || line[p] == '+' || line[p] == '|' || line[p] == ':' || line[p] == '!'))
        ++p;
    const std::size_t digits = p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9')
        ++p;
    if (p == digits) return std::nullopt;
    const std::string_view count = line.substr(digits, p - digits);
    const std::size_t spaces = p;
    while (p < line.size() && line[p] == ' ')
        ++p;
    if (p == spaces) return std::nullopt;
    if (p < line.size()) return TreeLine{digits, count, line.substr(p)};
    // Only spaces follow the count: the name must take the last of them, so two are needed.
    if (p - spaces < 2) return std::nullopt;
    return TreeLine{digits, count, line.substr(line.size() - 1)};
}

// The count as a number: finite, above 0 and at most 1e15, leading zeros allowed.
double observationCount(std::string_view digits) {
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    // 1e15 has 16 digits; anything longer is larger.
    if (digits.empty() || digits.size() > 16) fail(invalidCount);
    std::uint64_t value = 0;
    for (char c : digits)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (static_cast<double>(value) > maximumCount) fail(invalidCount);
    return static_cast<double>(value);
}

// Horizontal white space: tab and the Unicode space separators, not newlines.
bool isHorizontalSpace(UChar32 c) {
    return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
}

std::string_view trimmedHorizontally(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto start = static_cast<int32_t>(0), end = static_cast<int32_t>(text.size());
    while (start < end) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(s, i, end, c);
        if (c < 0 || !isHorizontalSpace(c)) break;
        start = i;
    }
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(s, start, i, c);
        if (c < 0 || !isHorizontalSpace(c)) break;
        end = i;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// The report's own timestamp from its first "Date/Time:" line, kept as written.
std::optional<std::string> recordedAt(std::string_view text) {
    Lines lines(text);
    while (auto line = lines.next())
        if (line->starts_with(dateLinePrefix))
            return ForegroundEvidence::clean(trimmedHorizontally(line->substr(dateLinePrefix.size())));
    return std::nullopt;
}

class CallGraph {
public:
    CallGraph() : table_(std::make_shared<StackFrameTable>()) {}

    void startThread(std::string_view name) {
        closeAll();
        finishThread();
        thread_ = ImportedThread{.name = ForegroundEvidence::clean(name)};
        if (threads_.size() == maximumThreads) fail(tooManyThreads);
    }

    bool inThread() const { return thread_.has_value(); }

    void frame(std::size_t depth, double count, std::string_view name) {
        while (!open_.empty() && open_.back().depth >= depth)
            close();
        StackFrameTable::Node parent = StackFrameTable::none;
        if (!open_.empty()) {
            if (open_.size() == maximumOpenNodes) fail(tooDeep);
            open_.back().children += count;
            parent = open_.back().node;
        }
        const auto cut = name.find(libraryMark);
        const auto frameName = table_->addName(ForegroundEvidence::clean(name.substr(0, cut)));
        open_.push_back(Node{depth, count, 0, table_->addNode(parent, frameName)});
    }

    std::vector<ImportedThread> finish() {
        closeAll();
        finishThread();
        return std::move(threads_);
    }

private:
    struct Node {
        std::size_t depth;
        double count;
        double children;
        StackFrameTable::Node node;
    };

    std::shared_ptr<StackFrameTable> table_;
    std::vector<Node> open_{};
    std::optional<ImportedThread> thread_{};
    std::vector<ImportedThread> threads_{};

    void close() {
        const Node node = open_.back();
        if (node.count < node.children) fail(inconsistentCounts);
        const double self = node.count - node.children;
        if (self > 0) thread_->stacks.emplace_back(table_, node.node, self);
        open_.pop_back();
    }

    void closeAll() {
        while (!open_.empty())
            close();
    }

    void finishThread() {
        if (!thread_) return;
        thread_->isMain = isMainThreadName(thread_->name);
        thread_->unit = std::string(observations);
        threads_.push_back(std::move(*thread_));
        thread_.reset();
    }
};

} // namespace

ImportedProfile sampleProcess(std::string_view text) {
    if (text.find(callGraphLine) == std::string_view::npos ||
        text.find(threadPrefix) == std::string_view::npos)
        fail(noProfileFound);

    CallGraph graph;
    bool inCallGraph = false;
    Lines lines(text);
    std::size_t index = 0;
    for (auto line = lines.next(); line; line = lines.next(), ++index) {
        if (index >= maximumLines) fail(tooManyLines);
        if (*line == callGraphLine) {
            inCallGraph = true;
            continue;
        }
        if (!inCallGraph) continue;
        if (line->starts_with("Total number in stack") || line->starts_with("Binary Images:")) break;
        const auto tree = matchTreeLine(*line);
        if (!tree) continue;
        const double count = observationCount(tree->count);
        if (tree->name.starts_with(threadPrefix))
            graph.startThread(tree->name);
        else if (graph.inThread())
            graph.frame(tree->depth, count, tree->name);
    }

    ImportedProfile profile;
    profile.format = std::string(ImportedProfile::sampleProcessFormat);
    profile.unit = std::string(observations);
    profile.threads = graph.finish();
    bool anyStack = false;
    for (const auto& thread : profile.threads)
        anyStack = anyStack || !thread.stacks.empty();
    if (!anyStack) fail(noStacks);
    profile.recordedAtText = recordedAt(text);
    return profile;
}

} // namespace pv::profile_readers
