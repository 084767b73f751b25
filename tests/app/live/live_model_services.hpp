#pragma once

// A live model over scripted services: a sampler that counts its passes, a desktop with a chosen front
// application, the user defaults in a private folder, no system bus and no display.

#include "live/model/live_view_model.hpp"
#include "scripted_desktop.hpp"
#include "temp_folder.hpp"
#include "variable_clock.hpp"

#include <atomic>
#include <filesystem>

namespace pv::test {

struct CountingSampler : LiveSampler {
    std::atomic<int> passes{0};
    std::atomic<int> resets{0};
    LiveSnapshot sample(bool) override {
        ++passes;
        return LiveSnapshot(Date::now(), {}, SystemSample{}, MemoryPressureLevel::normal, std::nullopt, 0,
                            LiveSnapshot::distantPast, 0, std::nullopt);
    }
    void resetMeasurementWindow() override { ++resets; }
};

// Opens the model's state to the tests, as the later parts of the model use it.
class TestLiveModel : public LiveViewModel {
public:
    using LiveViewModel::LiveViewModel;
    LiveModelState& editableState() { return state_; }
};

struct ScriptedServices {
    std::filesystem::path defaultsFile() const { return folder / "config/PulseVorix/defaults.json"; }

    LiveViewModel::Services services() {
        return LiveViewModel::Services{
            .lifecycleStore =
                std::make_shared<LifecycleHistoryStore>(folder / "data/process-lifecycle-v1.json"),
            .defaults = std::make_shared<UserDefaults>(defaultsFile()),
            .sampler = sampler,
            .appResponseReader = std::make_shared<AppResponseReader>(),
            .desktop = desktop,
            .systemBus = {},
            .display = "",
            .clock = std::make_shared<VariableClock>(&now),
            .ownPID = 777,
            .physicalMemory = 16ULL << 30,
        };
    }

    TempFolder temp{"pv-live-model"};
    std::filesystem::path folder = temp.path();
    std::shared_ptr<CountingSampler> sampler = std::make_shared<CountingSampler>();
    std::shared_ptr<ScriptedDesktop> desktop = std::make_shared<ScriptedDesktop>();
    Date now{8e8};
};

} // namespace pv::test
