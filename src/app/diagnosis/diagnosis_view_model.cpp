#include "diagnosis/diagnosis_view_model.hpp"

#include "live/live_view_model.hpp"

namespace pv {

void DiagnosisViewModel::setSelectedSymptom(ReportedSymptom symptom) {
    if (selectedSymptom_ == symptom) return;
    selectedSymptom_ = symptom;
    emit selectedSymptomChanged();
}

void DiagnosisViewModel::setRecording(bool recording) {
    if (recording_ == recording) return;
    recording_ = recording;
    emit recordingChanged(recording);
}

void DiagnosisViewModel::markSlowMoment() {
    if (recording_) return;
    // The recorder comes with the diagnosis pages; there is nothing to record with yet.
}

void DiagnosisViewModel::loadHistory() { historyLoaded_ = true; }

void DiagnosisViewModel::setLiveSource(LiveViewModel* live) { liveSource_ = live; }

LiveViewModel* DiagnosisViewModel::liveSource() const { return qobject_cast<LiveViewModel*>(liveSource_.data()); }

} // namespace pv
