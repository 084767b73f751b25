#include "live/process_sort.hpp"

#include "common/text.hpp"
#include "knowledge/process_understanding_texts.hpp"
#include "live/live_model_state.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <variant>

namespace pv {
namespace {

using Key = std::variant<double, std::string, std::int64_t, std::uint64_t>;

// Each key is computed once per row and sort, never per comparison: composing a text and asking for a
// running time cost far more than comparing.
Key keyOf(const LiveProcess& p, ProcessSortKey key, Date now) {
    switch (key) {
    case ProcessSortKey::cpu:
        return sortCPU(p);
    case ProcessSortKey::name:
        return text::composed(ProcessSortKeys::sortName(p));
    case ProcessSortKey::running:
        return ProcessSortKeys::sortRunning(p, now);
    case ProcessSortKey::port:
        return static_cast<std::int64_t>(ProcessSortKeys::sortPort(p));
    case ProcessSortKey::memory:
        return p.memory();
    case ProcessSortKey::started:
        return p.id().started;
    }
    return 0.0;
}

// -1, 0 or 1 in the key's natural order.
int compareKeys(const Key& a, const Key& b) {
    return std::visit(
        [&](const auto& x) -> int {
            const auto& y = std::get<std::decay_t<decltype(x)>>(b);
            if (x < y) return -1;
            if (y < x) return 1;
            return 0;
        },
        a);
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

void ProcessSortKeys::sort(std::vector<LiveProcess>& rows, const ProcessSortOrder& order, Date now) {
    const std::size_t n = rows.size();
    if (n < 2) return;
    std::vector<std::vector<Key>> keys(order.size());
    for (std::size_t c = 0; c < order.size(); ++c) {
        keys[c].reserve(n);
        for (const LiveProcess& p : rows)
            keys[c].push_back(keyOf(p, order[c].key, now));
    }
    std::vector<std::size_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t c = 0; c < order.size(); ++c) {
            const int r = compareKeys(keys[c][a], keys[c][b]);
            if (r != 0) return order[c].ascending ? r < 0 : r > 0;
        }
        if (rows[a].id().pid != rows[b].id().pid) return rows[a].id().pid < rows[b].id().pid;
        return a < b; // equal pids exist only in crafted lists; keep their list order
    });
    std::vector<LiveProcess> sorted;
    sorted.reserve(n);
    for (const std::size_t i : positions)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

} // namespace pv
