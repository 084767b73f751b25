/*
 * Connects the live and diagnosis models to the general update driver. Signals from both are
 * merged into stream_, whose notice makes the driver test again whether the program is idle. The
 * idle test handed to the base class reads both models at the moment it is asked.
 */
#include "lifecycle/app_updates.hpp"

#include "diagnosis/diagnosis_view_model.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "live/model/live_view_model.hpp"

namespace pv {

AppUpdates::AppUpdates(std::shared_ptr<UpdateFramework> framework, QObject* parent)
    : VorixAppUpdates(lifecycle_texts::appName, lifecycle_texts::updatesBusy, std::move(framework), parent) {}

void AppUpdates::start(LiveViewModel& live, DiagnosisViewModel& diagnosis) {
    // The notices: every change that can end busy work, and each sampling pass.
    auto notice = [this] { emit stream_.notice(); };
    connect(&live, &LiveViewModel::reviewChanged, &stream_, notice);
    connect(&live, &LiveViewModel::performingActionChanged, &stream_, notice);
    connect(&live, &LiveViewModel::snapshotChanged, &stream_, notice);
    connect(&diagnosis, &DiagnosisViewModel::recordingChanged, &stream_, notice);
    connect(&diagnosis, &DiagnosisViewModel::selectedSymptomChanged, &stream_, notice);
    // The base class keeps the idle test, which may outlive either model, so it holds weak
    // pointers instead of references.
    QPointer<LiveViewModel> weakLive(&live);
    QPointer<DiagnosisViewModel> weakDiagnosis(&diagnosis);
    VorixAppUpdates::start(&stream_, [weakLive, weakDiagnosis] {
        return weakLive && weakDiagnosis && !weakDiagnosis->isRecording() && !weakLive->state().performingAction &&
               !weakLive->state().review.has_value();
    });
}

} // namespace pv
