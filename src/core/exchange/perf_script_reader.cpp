// The perf script reader: the text `perf script` prints for samples recorded with a call graph
// (perf record -g). Each sample is a header line, then one frame per line, innermost first, then a blank
// line:
//
//   comm  tid|pid/tid  [cpu]  seconds.fraction:  [period]  event:  [the event's own fields]
//   <tab> hex-address symbol+0xoffset (object)
//
// The command name may hold spaces, so the header is anchored on its time field. Every sample is a stack of
// its thread, outermost caller first; samples with the same stack add up. Weights are the samples' periods
// when every sample has one and all count the same event (the clock events' nanoseconds shown as
// milliseconds); otherwise each sample counts once, since periods of different events cannot be added up.

#include "exchange/profile_importer.hpp"
#include "exchange/profile_readers.hpp"
#include "records/incident_evidence.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pv::profile_readers {
// Named, so its helpers keep to themselves when the build joins this file with the other readers.
namespace perf_script_text {
namespace {

constexpr std::string_view noCallGraphs =
    "These perf samples have no call graphs. Record with perf record -g, then save perf script > file.txt.";
constexpr std::string_view tooDeep = "A sampled stack has more than 512 frames.";
constexpr std::string_view tooManyFrames = "More than 100,000 different frames.";
constexpr std::string_view invalidPeriod = "A sample's period is invalid.";
constexpr std::string_view tooManyMalformedLines =
    "Too many lines are neither perf script sample headers nor their frames.";

constexpr std::size_t maximumThreads = 128;
constexpr std::size_t maximumSamples = 200'000;
constexpr std::size_t maximumDepth = 512;
constexpr std::size_t maximumFrames = 100'000;
constexpr double maximumPeriod = 1e15;
// More than one line in this many that is neither a header nor a frame refuses the file: a few lines of
// another kind (a warning perf printed into the file) are skipped, a log that merely holds header-like
// lines is not read as a profile.
constexpr std::size_t malformedShare = 10;

constexpr std::string_view samplesUnit = "samples";
constexpr std::string_view millisecondsUnit = "milliseconds";
constexpr std::string_view unknownSymbol = "[unknown]";
constexpr std::string_view kernelMark = " [kernel]";

[[noreturn]] void fail(std::string_view message) {
    throw ProfileImportError(std::string(message));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

// Lines end at a line feed; a carriage return before it is dropped (a file saved on another system).
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        if (position_ > text_.size()) return std::nullopt;
        const std::size_t end = text_.find('\n', position_);
        std::string_view line =
            text_.substr(position_, end == std::string_view::npos ? std::string_view::npos : end - position_);
        position_ = end == std::string_view::npos ? text_.size() + 1 : end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        return line;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// The fields of a header line, views into the line.
struct Header {
    std::string_view command;
    std::optional<std::string_view> pid;
    std::string_view tid;
    std::string_view time; // without its colon
    std::optional<std::string_view> period;
    std::string_view event; // without its colon
};

struct Token {
    std::size_t begin;
    std::string_view text;
};

// Up to `limit` blank-separated words of the line, with where each begins.
std::vector<Token> words(std::string_view line, std::size_t limit) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size() && tokens.size() < limit) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t begin = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > begin) tokens.push_back(Token{begin, line.substr(begin, i - begin)});
    }
    return tokens;
}

// "651.972045:" (microseconds, or nanoseconds with --ns).
bool isTime(std::string_view word) {
    if (!word.ends_with(':')) return false;
    word.remove_suffix(1);
    const auto dot = word.find('.');
    return dot != std::string_view::npos && allDigits(word.substr(0, dot)) && allDigits(word.substr(dot + 1));
}

// "[003]", the processor of a system-wide recording.
bool isProcessor(std::string_view word) {
    return word.size() > 2 && word.front() == '[' && word.back() == ']' &&
           allDigits(word.substr(1, word.size() - 2));
}

// A header may begin with blanks: without a call graph perf pads the command name to 16 characters.
std::optional<Header> parseHeader(std::string_view line) {
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    if (line.empty() || line.front() == '#') return std::nullopt;
    // A command name of a few words, the ids, the processor, the time, the period and the event come
    // first; whatever the event adds after them is never looked at.
    const std::vector<Token> tokens = words(line, 24);
    for (std::size_t t = 1; t + 1 < tokens.size(); ++t) {
        if (!isTime(tokens[t].text)) continue;
        std::size_t id = t - 1;
        if (isProcessor(tokens[id].text)) {
            if (id == 0) continue;
            --id;
        }
        if (id == 0) continue; // no command name before the ids
        Header header;
        const std::string_view ids = tokens[id].text;
        const auto slash = ids.find('/');
        if (slash == std::string_view::npos) {
            if (!allDigits(ids)) continue;
            header.tid = ids;
        } else {
            if (!allDigits(ids.substr(0, slash)) || !allDigits(ids.substr(slash + 1))) continue;
            header.pid = ids.substr(0, slash);
            header.tid = ids.substr(slash + 1);
        }
        header.command = line.substr(0, tokens[id].begin);
        while (!header.command.empty() && isBlank(header.command.back()))
            header.command.remove_suffix(1);
        while (!header.command.empty() && isBlank(header.command.front()))
            header.command.remove_prefix(1);
        header.time = tokens[t].text.substr(0, tokens[t].text.size() - 1);
        std::size_t next = t + 1;
        if (allDigits(tokens[next].text)) {
            header.period = tokens[next].text;
            ++next;
        }
        if (next == tokens.size()) return std::nullopt;
        const std::string_view event = tokens[next].text;
        if (event.size() < 2 || !event.ends_with(':')) return std::nullopt;
        header.event = event.substr(0, event.size() - 1);
        return header;
    }
    return std::nullopt;
}

// One frame line: blanks, the address in hexadecimal, blanks, then the symbol (perhaps with "+0x" and its
// offset) and the object in parentheses at the end.
struct Frame {
    std::string_view symbol;
    std::string_view object;
    bool kernel;
};

std::optional<Frame> parseFrame(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == 0) return std::nullopt;
    const std::size_t address = i;
    while (i < line.size() && isHexDigit(line[i]))
        ++i;
    const std::size_t digits = i - address;
    if (digits == 0 || digits > 16 || i == line.size() || !isBlank(line[i])) return std::nullopt;
    // Kernel addresses lie in the upper half of the address space (modules included); perf writes them
    // whole, while user-space addresses are offsets into their object.
    const bool upperHalf = digits == 16 && line[address] >= '8';
    while (i < line.size() && isBlank(line[i]))
        ++i;
    std::string_view rest = line.substr(i);
    while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
    if (rest.empty()) return std::nullopt;

    Frame frame{rest, {}, upperHalf};
    // The object is the last parenthesised part; a C++ symbol's own parentheses come before it.
    if (rest.back() == ')') {
        const auto open = rest.rfind(" (");
        if (open != std::string_view::npos) {
            frame.object = rest.substr(open + 2, rest.size() - open - 3);
            frame.symbol = rest.substr(0, open);
        } else if (rest.front() == '(') {
            frame.object = rest.substr(1, rest.size() - 2);
            frame.symbol = {};
        }
    }
    while (!frame.symbol.empty() && isBlank(frame.symbol.back()))
        frame.symbol.remove_suffix(1);
    // "spin_leaf+0x1f": the offset into the symbol says nothing about which function ran.
    if (const auto plus = frame.symbol.rfind("+0x"); plus != std::string_view::npos && plus > 0) {
        const std::string_view offset = frame.symbol.substr(plus + 3);
        bool hex = !offset.empty();
        for (char c : offset)
            hex = hex && isHexDigit(c);
        if (hex) frame.symbol = frame.symbol.substr(0, plus);
    }
    if (frame.object.starts_with("[kernel.") || frame.object.starts_with("[guest.kernel."))
        frame.kernel = true;
    return frame;
}

// The file name of an object path ("/usr/lib/x86_64-linux-gnu/libc.so.6" is "libc.so.6").
std::string_view fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name a frame is shown by: its symbol, with the object named where the symbol is unknown (so frames
// of different libraries stay apart), and kernel frames marked.
// Written into `name`, whose buffer is reused from frame to frame.
void frameName(const Frame& frame, std::string& name) {
    name.assign(frame.symbol.empty() ? unknownSymbol : frame.symbol);
    if (name == unknownSymbol && !frame.object.empty() && frame.object != unknownSymbol && !frame.kernel)
        name.append(" (").append(fileName(frame.object)).append(")");
    if (frame.kernel) name += kernelMark;
}

// A period is a positive count of at most 1e15.
double periodValue(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    // 1e15 has 16 digits; anything longer is larger.
    if (digits.size() > 16) fail(invalidPeriod);
    std::uint64_t value = 0;
    for (char c : digits)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value == 0 || static_cast<double>(value) > maximumPeriod) fail(invalidPeriod);
    return static_cast<double>(value);
}

double timeValue(std::string_view text) {
    double value = 0;
    const auto dot = text.find('.');
    for (char c : text.substr(0, dot))
        value = value * 10 + (c - '0');
    double scale = 0.1;
    for (char c : text.substr(dot + 1)) {
        value += (c - '0') * scale;
        scale /= 10;
    }
    return value;
}

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class Samples {
public:
    Samples() : table_(std::make_shared<StackFrameTable>()) {}

    void open(const Header& header) {
        close();
        if (sampleCount_ == maximumSamples) fail(tooManyObservations);
        open_ = true;
        broken_ = false;
        frames_.clear();
        noteEvent(header.event);
        header_ = Current{threadOf(header),
                          header.period ? std::optional(periodValue(*header.period)) : std::nullopt};
        noteTime(header.time);
    }

    bool isOpen() const { return open_; }
    bool any() const { return !threads_.empty(); }

    void frame(const Frame& frame) {
        if (frames_.size() == maximumDepth) fail(tooDeep);
        frames_.push_back(nameOf(frame));
    }

    // A line inside the sample that is not a frame: the stack would miss a caller, so it is not kept.
    void spoil() { broken_ = true; }

    void close() {
        if (!open_) return;
        open_ = false;
        if (broken_) return;
        if (frames_.empty()) {
            ++withoutCallGraph_;
            return;
        }
        // perf writes the leaf first; the stack goes from the outermost caller down. A thread's samples in a
        // row mostly share their callers: the nodes of the common part of the previous stack are reused.
        Previous& previous = previous_[header_.thread];
        std::size_t shared = 0;
        const std::size_t depth = frames_.size();
        while (shared < previous.names.size() && shared < depth &&
               previous.names[shared] == frames_[depth - 1 - shared])
            ++shared;
        previous.names.resize(shared);
        previous.nodes.resize(shared);
        StackFrameTable::Node node = shared > 0 ? previous.nodes.back() : StackFrameTable::none;
        for (std::size_t d = shared; d < depth; ++d) {
            node = table_->addNode(node, frames_[depth - 1 - d]);
            previous.names.push_back(frames_[depth - 1 - d]);
            previous.nodes.push_back(node);
        }
        ++sampleCount_;
        withoutPeriod_ = withoutPeriod_ || !header_.period;
        // Samples of one thread with the same stack are one stack whose weight is theirs added up, so the
        // heaviest stacks are the places the thread was found most, not single samples.
        std::uint64_t key = 0xcbf29ce484222325 ^ header_.thread;
        for (const StackFrameTable::Name name : frames_)
            key = (key ^ name) * 0x100000001b3;
        const auto [found, added] = stackOf_.emplace(key, static_cast<std::uint32_t>(stacks_.size()));
        if (!added) {
            Stack& same = stacks_[found->second];
            if (same.thread == header_.thread &&
                (same.leaf == node || table_->path(same.leaf) == table_->path(node))) {
                same.count += 1;
                if (header_.period) same.periods += *header_.period;
                return;
            }
        }
        // A new stack (or, rarely, one whose key another stack has: kept apart).
        stacks_.push_back(Stack{header_.thread, node, 1, header_.period.value_or(0)});
    }

    ImportedProfile finish() {
        close();
        if (stacks_.empty()) fail(withoutCallGraph_ > 0 ? noCallGraphs : noProfileFound);
        ImportedProfile profile;
        profile.format = std::string(ImportedProfile::perfScriptFormat);
        // Periods add up only when all of them count the same event.
        const bool periods = events_.size() == 1 && !withoutPeriod_;
        // The clock events count nanoseconds; shown as milliseconds, a sample of a 100 Hz recording is 10.
        const bool clock = periods && isClock(*events_.begin());
        const double scale = clock ? 1e-6 : 1;
        profile.unit = !periods ? std::string(samplesUnit)
                       : clock  ? std::string(millisecondsUnit)
                                : ForegroundEvidence::clean(*events_.begin());
        for (ImportedThread& thread : threads_) {
            thread.unit = profile.unit;
            profile.threads.push_back(std::move(thread));
        }
        for (const Stack& stack : stacks_)
            profile.threads[stack.thread].stacks.emplace_back(table_, stack.leaf,
                                                              periods ? stack.periods * scale : stack.count);
        profile.recordedAtText = recordedAt();
        return profile;
    }

private:
    struct Stack {
        std::uint32_t thread;
        StackFrameTable::Node leaf;
        double count;
        double periods;
    };
    struct Current {
        std::uint32_t thread = 0;
        std::optional<double> period;
    };

    std::shared_ptr<StackFrameTable> table_;
    std::unordered_map<std::string, StackFrameTable::Name, TransparentHash, std::equal_to<>> names_{};
    struct Previous {
        std::vector<StackFrameTable::Name> names;
        std::vector<StackFrameTable::Node> nodes;
    };
    // Per thread, the last stack read (outermost first).
    std::vector<Previous> previous_{};
    std::unordered_map<std::string, std::uint32_t, TransparentHash, std::equal_to<>> threadIds_{};
    std::vector<ImportedThread> threads_{};
    // The events the samples count; two are enough to know that periods cannot be added up.
    std::set<std::string, std::less<>> events_{};
    // The stacks in the order of their first sample, and where each is found by its thread and frames.
    std::vector<Stack> stacks_{};
    std::unordered_map<std::uint64_t, std::uint32_t> stackOf_{};
    std::size_t sampleCount_ = 0;
    bool withoutPeriod_ = false;
    std::vector<StackFrameTable::Name> frames_{};
    std::string name_{};
    Current header_{};
    bool open_ = false;
    bool broken_ = false;
    std::size_t withoutCallGraph_ = 0;
    std::optional<std::pair<double, std::string>> first_{};
    std::optional<std::pair<double, std::string>> last_{};

    // One thread per process and thread id as the file writes them, named by the command that the first
    // of its samples ran. Linux gives a process's main thread the process's own id; a file without process
    // ids cannot tell it.
    std::uint32_t threadOf(const Header& header) {
        const std::string id =
            header.pid ? std::string(*header.pid) + "/" + std::string(header.tid) : std::string(header.tid);
        if (const auto found = threadIds_.find(id); found != threadIds_.end()) return found->second;
        if (threads_.size() == maximumThreads) fail(tooManyThreads);
        ImportedThread thread;
        thread.name = ForegroundEvidence::clean(std::string(header.command) + " " + id);
        thread.isMain = header.pid && stripZeros(*header.pid) == stripZeros(header.tid);
        threads_.push_back(std::move(thread));
        previous_.emplace_back();
        const auto index = static_cast<std::uint32_t>(threads_.size() - 1);
        threadIds_.emplace(id, index);
        return index;
    }

    static std::string_view stripZeros(std::string_view digits) {
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        return digits;
    }

    void noteEvent(std::string_view event) {
        if (events_.size() < 2 && !events_.contains(event)) events_.emplace(event);
    }

    // Every other event's period counts the event itself (cycles, instructions, cache-misses, ...).
    static bool isClock(std::string_view event) {
        const std::string_view base = event.substr(0, event.find(':'));
        return base == "cpu-clock" || base == "task-clock";
    }

    StackFrameTable::Name nameOf(const Frame& frame) {
        frameName(frame, name_);
        if (const auto found = names_.find(name_); found != names_.end()) return found->second;
        if (names_.size() == maximumFrames) fail(tooManyFrames);
        const StackFrameTable::Name handle = table_->addName(ForegroundEvidence::clean(name_));
        names_.emplace(name_, handle);
        return handle;
    }

    void noteTime(std::string_view text) {
        const double value = timeValue(text);
        if (!first_ || value < first_->first) first_.emplace(value, std::string(text));
        if (!last_ || value > last_->first) last_.emplace(value, std::string(text));
    }

    // perf's times count from the machine's start, not from a date: the earliest and latest as written.
    std::optional<std::string> recordedAt() const {
        if (!first_) return std::nullopt;
        const std::string span = first_->second == last_->second
                                     ? first_->second + " s"
                                     : first_->second + " s to " + last_->second + " s";
        return ForegroundEvidence::clean(span + " on perf's clock (not a date)");
    }
};

} // namespace
} // namespace perf_script_text

bool looksLikePerfScript(std::string_view text) {
    using namespace perf_script_text;
    Lines lines(text);
    while (auto line = lines.next()) {
        std::string_view content = *line;
        while (!content.empty() && isBlank(content.front()))
            content.remove_prefix(1);
        if (content.empty() || content.front() == '#') continue;
        return parseHeader(content).has_value();
    }
    return false;
}

ImportedProfile perfScript(std::string_view text) {
    using namespace perf_script_text;
    Samples samples;
    std::size_t contentLines = 0, malformed = 0;
    Lines lines(text);
    while (auto line = lines.next()) {
        std::string_view content = *line;
        while (!content.empty() && isBlank(content.front()))
            content.remove_prefix(1);
        if (content.empty()) {
            samples.close();
            continue;
        }
        if (content.front() == '#' && !samples.isOpen()) continue; // perf script --header
        ++contentLines;
        // perf indents frames with a tab and headers, if at all, with spaces; a header that pads a short
        // command name ("b", "cafe") could otherwise pass for a frame's address.
        const bool tabbed = line->front() == '\t';
        if (!tabbed) {
            if (const auto header = parseHeader(*line)) {
                samples.open(*header);
                continue;
            }
        }
        if (samples.isOpen() && isBlank(line->front())) {
            if (const auto frame = parseFrame(*line)) {
                samples.frame(*frame);
                continue;
            }
        }
        ++malformed;
        if (samples.isOpen()) samples.spoil();
    }
    if (!samples.any()) fail(noProfileFound);
    if (malformed * malformedShare > contentLines) fail(tooManyMalformedLines);
    return samples.finish();
}

} // namespace pv::profile_readers
