#pragma once

// One workload (processes sharing an owner) of one recorded sample, with the processor use it consumed.

#include "common/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pv {

struct RecordedWorkload {
    // How the attribution sampler tied a workload's processes together, one text per grouping.
    static constexpr std::string_view agentAssociation =
        "Agent and descendants, identified by executable metadata and parent links";
    static constexpr std::string_view appBundleAssociation =
        "App bundle path association; publisher identity not verified";
    // The same tie on Linux, by what named the application. Stored records keep the text they were written
    // with.
    static constexpr std::string_view appUnitAssociation =
        "systemd app unit association; publisher identity not verified";
    static constexpr std::string_view flatpakInstanceAssociation =
        "Flatpak instance record association; publisher identity not verified";
    static constexpr std::string_view launchAncestryAssociation =
        "Launch ancestry; this does not identify the app's own code";
    static constexpr std::string_view individualProcessAssociation =
        "Individual process; app ownership unavailable";

    // Stable identity of the workload within and across samples.
    std::string id{};
    // Display label (cleaned by its producer; reading keeps it as stored).
    std::string name{};
    // How the processes were tied together.
    std::string association{};
    // Summed processor use in cores (percent of one core / 100).
    double cpuCores = 0;
    std::int64_t processCount = 0;

    bool operator==(const RecordedWorkload&) const = default;
    Json toJson() const;
    static RecordedWorkload fromJson(const Json& object);
};

} // namespace pv
