/*
 * Adapts the live model to the narrow interface the diagnosis controller works with, and defines
 * the controller's two methods that wrap a model in this adapter and take it out again. The
 * QPointer becomes null when the model is destroyed.
 */
#include "diagnosis/diagnosis_live_source.hpp"

#include "diagnosis/diagnosis_view_model.hpp"
#include "live/model/live_view_model.hpp"

namespace pv {

LiveModelDiagnosisSource::LiveModelDiagnosisSource(LiveViewModel* live) : live_(live) {}

bool LiveModelDiagnosisSource::available() const { return !live_.isNull(); }

LiveViewModel* LiveModelDiagnosisSource::live() const { return live_.data(); }

QFuture<DiagnosticCapture> LiveModelDiagnosisSource::capture(double duration, std::optional<IncidentMarker> marker,
                                                             std::function<void(double)> progress) {
    // Dereferences live_ directly, so available() must hold when this is called.
    return live_->capture(duration, std::move(marker), std::move(progress));
}

std::optional<ForegroundEvidence> LiveModelDiagnosisSource::lastExternalApp() const {
    if (!live_) return std::nullopt;
    return live_->state().foreground.lastExternalApp();
}

// The controller's link to the real live model.

void DiagnosisViewModel::setLiveSource(LiveViewModel* live) {
    setLiveSource(live == nullptr ? nullptr : std::make_shared<LiveModelDiagnosisSource>(live));
}

LiveViewModel* DiagnosisViewModel::liveSource() const {
    // The cast gives null for no source and for a source of another class; both are answered with
    // null.
    const auto* live = dynamic_cast<const LiveModelDiagnosisSource*>(liveSource_.get());
    return live == nullptr ? nullptr : live->live();
}

} // namespace pv
