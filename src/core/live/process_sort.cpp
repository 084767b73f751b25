#include "live/process_sort.hpp"

#include "common/text.hpp"
#include "knowledge/process_understanding_texts.hpp"
#include "live/live_model_state.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string_view>

namespace pv {
namespace {

// An unsigned number that orders like the double: the sign bit flipped for positives, every bit for
// negatives. Negative zero counts as zero, as the comparison operators have it.
std::uint64_t orderedBits(double value) {
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

// One comparator's key for every row, computed once per sort, never per comparison: composing a text and
// asking for a running time cost far more than comparing. Numbers are stored so that a smaller one sorts
// first (descending keys inverted); texts keep their direction in `descending`.
struct KeyColumn {
    bool isText = false;
    bool descending = false;
    std::vector<std::uint64_t> numbers;
    std::vector<std::string_view> texts;
    // The composed forms of the texts that are not ASCII (ASCII is composed already); reserved up front so
    // the views into them stay put.
    std::vector<std::string> composedTexts;
};

std::uint64_t numberOf(const LiveProcess& p, ProcessSortKey key, Date now) {
    switch (key) {
    case ProcessSortKey::cpu:
        return orderedBits(sortCPU(p));
    case ProcessSortKey::running:
        return orderedBits(ProcessSortKeys::sortRunning(p, now));
    case ProcessSortKey::port:
        return static_cast<std::uint64_t>(ProcessSortKeys::sortPort(p)); // 0 ... noPort
    case ProcessSortKey::memory:
        return p.memory();
    case ProcessSortKey::started:
        return p.id().started;
    case ProcessSortKey::name:
        break;
    }
    return 0;
}

KeyColumn columnOf(const std::vector<const LiveProcess*>& rows, const ProcessSortComparator& comparator, Date now) {
    KeyColumn column;
    if (comparator.key == ProcessSortKey::name) {
        column.isText = true;
        column.descending = !comparator.ascending;
        column.texts.reserve(rows.size());
        column.composedTexts.reserve(rows.size());
        for (const LiveProcess* p : rows) {
            const std::string& name = ProcessSortKeys::sortName(*p);
            if (text::isAscii(name)) {
                column.texts.emplace_back(name);
            } else {
                column.composedTexts.push_back(text::composed(name));
                column.texts.emplace_back(column.composedTexts.back());
            }
        }
        return column;
    }
    column.numbers.reserve(rows.size());
    const std::uint64_t flip = comparator.ascending ? 0 : ~std::uint64_t{0};
    for (const LiveProcess* p : rows)
        column.numbers.push_back(numberOf(*p, comparator.key, now) ^ flip);
    return column;
}

} // namespace

const std::string& ProcessSortKeys::sortName(const LiveProcess& process) {
    return process.agent() ? *process.agent() : process.name();
}

double ProcessSortKeys::sortRunning(const LiveProcess& process, Date now) {
    if (!ProcessUnderstandingTexts::duration(process.id(), now)) return std::numeric_limits<double>::lowest();
    return -static_cast<double>(process.id().started);
}

int ProcessSortKeys::sortPort(const LiveProcess& process) {
    int lowest = noPort;
    for (const ListeningPort& port : process.ports())
        lowest = std::min(lowest, static_cast<int>(port.port));
    return lowest;
}

std::string ProcessSortKeys::portLabel(const LiveProcess& process) {
    std::vector<int> numbers;
    numbers.reserve(process.ports().size());
    for (const ListeningPort& port : process.ports())
        numbers.push_back(port.port);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string out;
    for (const int n : numbers) {
        if (!out.empty()) out += ", ";
        out += std::to_string(n);
    }
    return out;
}

void ProcessSortKeys::sort(std::vector<const LiveProcess*>& rows, const ProcessSortOrder& order, Date now) {
    const std::size_t n = rows.size();
    if (n < 2) return;
    std::vector<KeyColumn> columns;
    columns.reserve(order.size());
    for (const ProcessSortComparator& comparator : order)
        columns.push_back(columnOf(rows, comparator, now));
    std::vector<std::int32_t> pids;
    pids.reserve(n);
    for (const LiveProcess* p : rows)
        pids.push_back(p->id().pid);

    std::vector<const LiveProcess*> sorted;
    sorted.reserve(n);
    if (columns.size() == 1 && !columns.front().isText) {
        // The usual order, one number per row: the keys sort as one flat array, without indirection.
        struct Keyed {
            std::uint64_t key;
            std::int32_t pid;
            std::uint32_t position;
        };
        std::vector<Keyed> keyed(n);
        for (std::uint32_t i = 0; i < n; ++i)
            keyed[i] = Keyed{columns.front().numbers[i], pids[i], i};
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.key != b.key) return a.key < b.key;
            if (a.pid != b.pid) return a.pid < b.pid;
            return a.position < b.position;
        });
        for (const Keyed& k : keyed)
            sorted.push_back(rows[k.position]);
        rows = std::move(sorted);
        return;
    }

    std::vector<std::uint32_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::uint32_t{0});
    std::sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (const KeyColumn& column : columns) {
            if (column.isText) {
                const int r = column.texts[a].compare(column.texts[b]);
                if (r != 0) return column.descending ? r > 0 : r < 0;
            } else if (column.numbers[a] != column.numbers[b]) {
                return column.numbers[a] < column.numbers[b];
            }
        }
        if (pids[a] != pids[b]) return pids[a] < pids[b];
        return a < b; // equal pids exist only in crafted lists; keep their list order
    });
    for (const std::uint32_t i : positions)
        sorted.push_back(rows[i]);
    rows = std::move(sorted);
}

void ProcessSortKeys::sort(std::vector<LiveProcess>& rows, const ProcessSortOrder& order, Date now) {
    if (rows.size() < 2) return;
    std::vector<const LiveProcess*> at;
    at.reserve(rows.size());
    for (const LiveProcess& p : rows)
        at.push_back(&p);
    sort(at, order, now);
    std::vector<LiveProcess> sorted;
    sorted.reserve(rows.size());
    for (const LiveProcess* p : at)
        sorted.push_back(std::move(rows[static_cast<std::size_t>(p - rows.data())]));
    rows = std::move(sorted);
}

} // namespace pv
