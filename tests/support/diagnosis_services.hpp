#pragma once

// A diagnosis controller's services for tests that never record: the stores in a private folder, a recorder
// over this machine that stays idle.

#include "diagnosis/diagnosis_view_model.hpp"
#include "sampling/live_system_sampler.hpp"

#include <filesystem>
#include <memory>

namespace pv::test {

inline DiagnosisViewModel::Services diagnosisServices(const std::filesystem::path& folder) {
    DiagnosisViewModel::Services services;
    services.recorder = std::make_shared<DiagnosticRecorder>(std::make_shared<LiveSystemSampler>());
    services.historyStore = std::make_shared<DiagnosticHistoryStore>(folder / "diagnostic-history-v1.json");
    services.baselineStore = std::make_shared<KnownGoodBaselineStore>(folder / "known-good-baseline-v1.json");
    return services;
}

} // namespace pv::test
