#pragma once

// A live model over scripted services and a diagnosis controller whose recording the test switches, for the
// shell's widgets on the offscreen application.

#include "../live/live_model_services.hpp"
#include "diagnosis/diagnosis_view_model.hpp"
#include "diagnosis_services.hpp"
#include "offscreen_application.hpp"

#include <QUuid>

#include <map>

namespace pv::test {

class RecordingDiagnosis : public DiagnosisViewModel {
public:
    explicit RecordingDiagnosis(const std::filesystem::path& folder) : DiagnosisViewModel(diagnosisServices(folder)) {}
    using DiagnosisViewModel::setRecording;
    int marks = 0;
};

class ShellTest : public OffscreenApplicationTest {
protected:
    ScriptedServices scripted;
    TestLiveModel live{scripted.services()};
    RecordingDiagnosis diagnosis{scripted.folder};

    // The last visibility each surface reported.
    std::map<QUuid, bool> surfaces;
    std::function<void(const QUuid&, bool)> reporter() {
        return [this](const QUuid& id, bool visible) { surfaces[id] = visible; };
    }
    int visibleCount() const {
        int n = 0;
        for (const auto& [id, visible] : surfaces) n += visible;
        return n;
    }
};

} // namespace pv::test
