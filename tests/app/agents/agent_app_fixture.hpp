#pragma once

// The application as the agents' application tests build it: over a test live model and a diagnosis model in
// the scripted folder, every quit review counted and refused, a tray host while `trayHost` says so.

#include "../live/live_model_services.hpp"
#include "diagnosis_services.hpp"
#include "offscreen_application.hpp"

#include "application/pulse_vorix_app.hpp"
#include "diagnosis/diagnosis_view_model.hpp"

#include <memory>

namespace pv::test {

class AgentAppTest : public OffscreenApplicationTest {
protected:
    std::unique_ptr<PulseVorixApp> makeApp(std::unique_ptr<TestLiveModel> live) {
        auto diagnosis = std::make_unique<DiagnosisViewModel>(diagnosisServices(scripted.folder));
        return std::make_unique<PulseVorixApp>(
            std::move(live), std::move(diagnosis),
            PulseVorixApp::Options{.startupCheck = true,
                                   .review = [this](const QString&, const std::optional<QString>&) {
                                       ++reviews;
                                       return false;
                                   },
                                   .loginService = {},
                                   .trayAvailable = [this] { return trayHost; },
                                   .updateFramework = {},
                                   .alertServices = {}});
    }

    ScriptedServices scripted;
    bool trayHost = true;
    int reviews = 0;
};

} // namespace pv::test
