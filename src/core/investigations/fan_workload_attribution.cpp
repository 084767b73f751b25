#include "investigations/fan_workload_attribution.hpp"

#include "common/text.hpp"
#include "common/text_order.hpp"
#include "records/incident_evidence.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pv {
namespace {

constexpr std::string_view legacyAssociation = "Legacy recording: process names only; ownership unverified";
constexpr std::string_view systemCPUUnavailableText =
    "System CPU unavailable; workload share cannot be calculated.";
constexpr std::string_view intervalsDisagreeText =
    "Process and system CPU intervals disagree; share unavailable.";

// Legacy process names are cut to this many user-perceived characters.
constexpr std::size_t legacyNameLength = 100;
// A workload at or above this many cores in a sample counts as busy in it.
constexpr double busyCores = 0.5;
// A leading contributor must average at least this many cores, and at least this share of system CPU.
constexpr double leadingMinimumCores = 0.5;
constexpr double leadingMinimumShare = 0.3;
// Recorded workloads may exceed system CPU by this factor before the two are treated as disagreeing.
constexpr double shareTolerance = 1.1;

struct Tally {
    std::string key;
    double cores = 0;
    std::int64_t present = 0;
    std::int64_t busy = 0;
    // Set only by workload records; a later sample overwrites an earlier one.
    std::optional<std::string> name;
    std::optional<std::string> association;
};

class Tallies {
public:
    Tally& operator[](const std::string& key) {
        const auto [it, inserted] = index_.try_emplace(key, tallies_.size());
        if (inserted) {
            Tally tally;
            tally.key = key;
            tallies_.push_back(std::move(tally));
        }
        return tallies_[it->second];
    }
    const Tally* find(const std::string& key) const {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &tallies_[it->second];
    }
    // In first-seen order, so every sum over them is the same for equal captures.
    const std::vector<Tally>& all() const { return tallies_; }

private:
    std::vector<Tally> tallies_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The tally key of a legacy process row: its name without line breaks and control characters, at most
// 100 user-perceived characters. The shared cleaner keeps 120; cutting its result keeps the first 100 of
// the same cleaned text.
std::string legacyKey(std::string_view processName) {
    return std::string(text::prefixGraphemes(ForegroundEvidence::clean(processName), legacyNameLength));
}

void tallyWorkloads(const std::vector<RecordedWorkload>& workloads, double n, Tallies& tallies) {
    std::unordered_set<std::string_view> counted;
    for (const RecordedWorkload& workload : workloads) {
        // -0 passes as 0.
        if (!std::isfinite(workload.cpuCores) || workload.cpuCores < 0) continue;
        if (!counted.insert(workload.id).second) continue;
        Tally& tally = tallies[workload.id];
        tally.cores += workload.cpuCores / n;
        tally.present += 1;
        if (workload.cpuCores >= busyCores) tally.busy += 1;
        tally.name = workload.name;
        tally.association = workload.association;
    }
}

void tallyProcesses(const std::vector<ProcessObservation>& processes, double n, Tallies& tallies) {
    std::unordered_set<std::int32_t> seenProcesses;
    std::vector<std::string> keys;
    for (const ProcessObservation& process : processes) {
        // A row at exactly 0 cores adds nothing and does not mark its process as seen.
        if (!std::isfinite(process.cpuCores) || !(process.cpuCores > 0)) continue;
        if (!seenProcesses.insert(process.id).second) continue;
        std::string key = legacyKey(process.name);
        if (key.empty()) continue;
        tallies[key].cores += process.cpuCores / n;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
    // Several processes sharing a name add their cores together but count once for presence.
    for (const std::string& key : keys)
        tallies[key].present += 1;
}

std::string coverageText(std::int64_t n, std::optional<double> systemAverage, double total) {
    if (n == 0) return std::string(systemCPUUnavailableText);
    const double a = systemAverage.value_or(0);
    double share = 0;
    if (a > 0) {
        share = total / a;
        if (share > shareTolerance) return std::string(intervalsDisagreeText);
    }
    const auto percent = static_cast<std::int64_t>(std::clamp(share, 0.0, 1.0) * 100);
    return fmt::format(
        "Recorded workloads account for about {}% of system CPU. The remainder is unattributed, "
        "including unreadable or omitted processes and kernel work.",
        percent);
}

} // namespace

FanWorkloadAttribution FanWorkloadAttribution::attribute(std::span<const SystemSample* const> cpuSamples,
                                                         std::optional<double> systemAverage,
                                                         bool sustainedCPU) {
    FanWorkloadAttribution result;
    const auto n = static_cast<std::int64_t>(cpuSamples.size());
    const auto nReal = static_cast<double>(n);

    Tallies tallies;
    for (const SystemSample* sample : cpuSamples) {
        if (sample->workloads) {
            tallyWorkloads(*sample->workloads, nReal, tallies);
            ++result.workloadSampleCount;
        } else {
            tallyProcesses(sample->processes, nReal, tallies);
        }
    }

    std::vector<const Tally*> ranked;
    for (const Tally& tally : tallies.all()) {
        result.totalRecordedCores += tally.cores;
        if (std::isfinite(tally.cores) && tally.cores > 0) ranked.push_back(&tally);
    }
    // Keys are unique, so value then key is a total order and the kept list does not depend on the sort.
    const auto larger = [](const Tally* a, const Tally* b) {
        if (a->cores != b->cores) return a->cores > b->cores;
        return textOrderLess(a->key, b->key);
    };
    const std::size_t kept = std::min(ranked.size(), maximumContributors);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(),
                      larger);
    ranked.resize(kept);
    for (const Tally* tally : ranked)
        result.contributors.push_back(FanInvestigation::Contributor{
            .id = tally->key,
            .name = tally->name.value_or(tally->key),
            .association = tally->association.value_or(std::string(legacyAssociation)),
            .recordedAverageCores = tally->cores,
            .samplesPresent = tally->present,
        });

    if (!result.contributors.empty()) {
        const FanInvestigation::Contributor& leader = result.contributors.front();
        const double a = systemAverage.value_or(0);
        const Tally* leaderTally = tallies.find(leader.id);
        const std::int64_t busy = leaderTally ? leaderTally->busy : 0;
        result.namesLeadingContributor = sustainedCPU && result.workloadSampleCount > 0 &&
                                         result.workloadSampleCount * 5 >= n * 4 &&
                                         result.totalRecordedCores <= shareTolerance * a &&
                                         leader.recordedAverageCores >= leadingMinimumCores &&
                                         leader.recordedAverageCores >= leadingMinimumShare * a &&
                                         leader.samplesPresent * 5 >= n * 4 && busy * 2 >= n;
    }

    result.workloadCoverage = coverageText(n, systemAverage, result.totalRecordedCores);
    return result;
}

} // namespace pv
