#pragma once

// The attribution stage of the fans-and-heat investigation: which recorded workloads (or, in recordings
// with process rows only, which process names) used the processor during the capture's processor samples,
// whether the largest of them may be named as the leading contributor, and what share of the system's
// processor use they explain.

#include "investigations/fan_investigation.hpp"
#include "records/system_sample.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pv {

struct FanWorkloadAttribution {
    // At most this many contributors are kept, largest first.
    static constexpr std::size_t maximumContributors = 32;

    std::vector<FanInvestigation::Contributor> contributors;
    // Sum of every tally, before any contributor is dropped.
    double totalRecordedCores = 0;
    // Processor samples that carry a workloads list (an empty list counts).
    std::int64_t workloadSampleCount = 0;
    // The first contributor met every test to be named as the leading contributor.
    bool namesLeadingContributor = false;
    std::string workloadCoverage;

    // `cpuSamples` are the selected samples with a readable processor reading, in time order;
    // `systemAverage` their mean reading (absent when there are none).
    static FanWorkloadAttribution attribute(std::span<const SystemSample* const> cpuSamples,
                                            std::optional<double> systemAverage, bool sustainedCPU);
};

} // namespace pv
