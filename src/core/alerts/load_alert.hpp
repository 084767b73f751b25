#pragma once

#include "alerts/load_contributor.hpp"
#include "common/date.hpp"
#include "common/json.hpp"
#include "records/memory_pressure_level.hpp"

#include <optional>
#include <string>
#include <utility>

namespace pv {

// One load alert: what stayed wrong, over which window, the machine's state when it was raised, and the
// workload held responsible when one can honestly be named. Lives in memory only.
class LoadAlert {
public:
    // The problem an alert reports. The raw texts are stored inside the watchdog policy; the declaration
    // order is the order of enumCases<Kind>().
    enum class Kind { cpu, memory, processCPU, largeMemory, memoryGrowth, thermal, fans };

    LoadAlert(Kind kind, Date since, Date date, std::optional<double> usedCores, int coreCount,
              MemoryPressureLevel pressure, std::optional<LoadContributor> contributor,
              std::optional<std::string> detail = std::nullopt)
        : kind_(kind), since_(since), date_(date), usedCores_(usedCores), coreCount_(coreCount),
          pressure_(pressure), contributor_(std::move(contributor)), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    // Start of the sustained window that led to the alert.
    Date since() const { return since_; }
    // Date of the snapshot in which the alert was raised.
    Date date() const { return date_; }
    // Whole-machine processor cores in use at that snapshot; empty when unreadable.
    const std::optional<double>& usedCores() const { return usedCores_; }
    // The logical core count the caller passed with the snapshot.
    int coreCount() const { return coreCount_; }
    // The snapshot's memory-pressure level.
    MemoryPressureLevel pressure() const { return pressure_; }
    // The workload held responsible; empty when no single workload is named.
    const std::optional<LoadContributor>& contributor() const { return contributor_; }
    // An evidence sentence; whole-machine alerts carry none.
    const std::optional<std::string>& detail() const { return detail_; }
    void setDetail(std::optional<std::string> detail) { detail_ = std::move(detail); }

    // Seconds from `since` to `date`.
    double duration() const { return date_.since(since_); }

    friend bool operator==(const LoadAlert&, const LoadAlert&) = default;

private:
    Kind kind_;
    Date since_;
    Date date_;
    std::optional<double> usedCores_;
    int coreCount_ = 0;
    MemoryPressureLevel pressure_;
    std::optional<LoadContributor> contributor_;
    std::optional<std::string> detail_;
};

template <> struct JsonEnumTable<LoadAlert::Kind> {
    static constexpr std::array entries{
        std::pair{LoadAlert::Kind::cpu, std::string_view("cpu")},
        std::pair{LoadAlert::Kind::memory, std::string_view("memory")},
        std::pair{LoadAlert::Kind::processCPU, std::string_view("processCPU")},
        std::pair{LoadAlert::Kind::largeMemory, std::string_view("largeMemory")},
        std::pair{LoadAlert::Kind::memoryGrowth, std::string_view("memoryGrowth")},
        std::pair{LoadAlert::Kind::thermal, std::string_view("thermal")},
        std::pair{LoadAlert::Kind::fans, std::string_view("fans")},
    };
};

// The numbers of the whole-machine decision. Nothing is checked or clamped here; the member defaults are
// the values a new watchdog starts with.
struct LoadAlertPolicy {
    // Share of all logical cores in use that counts as high processor load.
    double cpuFraction = 0.8;
    // Seconds a run of high processor readings must last.
    double cpuSeconds = 90;
    // Seconds a run of high memory-pressure readings must last.
    double memorySeconds = 60;
    // Seconds before another whole-machine alert of the same kind.
    double cooldown = 900;
    // Share of the measured total the leading workload must hold to be named.
    double minimumShare = 0.3;
    // Largest gap in seconds between two readings of one run.
    double maximumGap = 65;

    friend bool operator==(const LoadAlertPolicy&, const LoadAlertPolicy&) = default;
};

} // namespace pv
