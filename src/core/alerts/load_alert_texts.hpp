#pragma once

// The evidence sentences of per-workload, heat and fan alerts. Numbers written through C-style formats use
// a point whatever the locale; byte counts follow the user's locale, as the byte formatter writes them.

#include "alerts/load_contributor.hpp"
#include "records/machine_evidence.hpp"
#include "records/system_sample.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv::alert_texts {

// The one process name whose processor alerts get a caution: it can be answering heat, not causing it.
inline constexpr std::string_view kernelTaskName = "kernel_task";

// `value` truncated towards zero, as a whole number; values outside the 64-bit range saturate, NaN is 0.
std::string truncated(double value);

std::string processCPU(double cpuCores, double limitCores, std::string_view ownerName);
// `configuredGB` is the limit as the user entered it, before clamping.
std::string largeMemory(int64_t configuredGB, std::string_view pressure);
std::string memoryGrowth(uint64_t fromBytes, uint64_t toBytes);

// The headline of a heat or fan alert.
std::string thermalHeadline(ThermalCondition condition);
std::string fanHeadline(std::span<const FanEvidence> highFans);
// The busiest workloads of the moment: at least 0.2 cores, the kernel task left out, the three largest,
// ties kept in the given order. The caller passes every workload of the pass, muted ones included.
std::string busiestWorkloads(const std::vector<LoadContributor>& workloads);
// headline + " " + workloads sentence + the closing caution.
std::string heatDetail(std::string_view headline, const std::vector<LoadContributor>& workloads);

} // namespace pv::alert_texts
