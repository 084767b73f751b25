#pragma once

// What the "Memory & thermals" popover shows of one snapshot: the machine's memory categories, swap
// allocation and rates, thermal state and power limits, and the fan and temperature readings, each section
// closed by a note on what its readings do not establish. Pure: the popover only lays the rows out.

#include "records/system_sample.hpp"
#include "sampling/live_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ResourceEvidence {
    struct Row {
        std::string label;
        std::string value;
        bool operator==(const Row&) const = default;
    };
    struct Section {
        std::string title;
        std::vector<Row> rows;
        std::string note;
        bool operator==(const Section&) const = default;
    };

    static constexpr std::string_view title = "Memory & thermals";
    static constexpr std::string_view done = "Done";
    static constexpr std::string_view waiting = "Waiting for the first local sample…";
    static constexpr std::string_view sampled = "Sampled";
    static constexpr std::string_view pausedSnapshot = "Paused snapshot";
    static constexpr std::string_view unavailable = "Unavailable";
    static constexpr std::string_view measuring = "Measuring";
    static constexpr std::string_view on = "On";
    static constexpr std::string_view off = "Off";
    // The memory rows that name Linux's own categories; a compressed store's row is shown only where the
    // kernel has that store in use.
    static constexpr std::string_view unevictableLabel = "Unevictable \u00b7 locked in memory";
    static constexpr std::string_view zswapLabel = "Zswap \u00b7 compressed in memory";
    static constexpr std::string_view zramLabel = "Zram \u00b7 compressed in memory";
    static constexpr std::string_view ratesNeedTwoSamples =
        "Rates need two valid samples within 30 seconds. A pause, missing read or counter reset starts a new "
        "measurement window.";

    // "Sampled · <time>" or "Paused snapshot · <time>"; absent without a snapshot, which shows `waiting`.
    std::optional<std::string> status{};
    // Memory, Swap activity, Thermals & power, Fan & temperature coverage; none without a snapshot.
    std::vector<Section> sections{};

    bool operator==(const ResourceEvidence&) const = default;

    // Byte counts in `numberLocale`, the time of the snapshot in `timeLocale`.
    static ResourceEvidence of(const LiveSnapshot* snapshot, bool paused, std::string_view numberLocale,
                               std::string_view timeLocale);
    // In the user's locales.
    static ResourceEvidence of(const LiveSnapshot* snapshot, bool paused);

    // A byte count in the live pages' byte style; "Unavailable" when absent.
    static std::string bytes(std::optional<std::uint64_t> count, std::string_view locale);
    // A present, finite, non-negative rate as a byte count per second in `locale` ("12 MiB/s"); otherwise
    // "Unavailable" when there is no memory evidence to hold one, else "Measuring".
    static std::string rate(std::optional<double> bytesPerSecond, bool haveEvidence, std::string_view locale);
    // "100%"; "Unavailable" when absent.
    static std::string percent(std::optional<std::int64_t> value);
    // The condition's word with a capital first letter.
    static std::string thermalText(ThermalCondition condition);
    // The measured speeds of the fans that have one, in probe order ("2400" or "2400 · 1850"); "Unavailable"
    // when the kernel gives no fan speed.
    static std::string fanText(const std::optional<HardwareEvidence>& hardware);
    // The hottest processor sensor in degrees Celsius with one decimal; "Unavailable" without one.
    static std::string temperatureText(const std::optional<HardwareEvidence>& hardware);
};

} // namespace pv
