#pragma once

// What the diagnosis controller needs of the live model: its timed capture and the last application other
// than this program that was in front. The controller holds the live model weakly, through this.

#ifndef Q_MOC_RUN
#include "records/diagnostic_capture.hpp"
#include "records/incident_evidence.hpp"
#endif

#include <QFuture>
#include <QPointer>

#include <functional>
#include <optional>

namespace pv {

class LiveViewModel;

class DiagnosisLiveSource {
public:
    virtual ~DiagnosisLiveSource() = default;
    // The live model still exists.
    virtual bool available() const = 0;
    // Records about `duration` seconds through the live model's own passes; cancelling the future ends the
    // capture. Fails with the model's refusal while it is paused or busy.
    virtual QFuture<DiagnosticCapture> capture(double duration, std::optional<IncidentMarker> marker,
                                               std::function<void(double)> progress) = 0;
    virtual std::optional<ForegroundEvidence> lastExternalApp() const = 0;
};

// The real live model, held weakly.
class LiveModelDiagnosisSource final : public DiagnosisLiveSource {
public:
    explicit LiveModelDiagnosisSource(LiveViewModel* live);
    bool available() const override;
    QFuture<DiagnosticCapture> capture(double duration, std::optional<IncidentMarker> marker,
                                       std::function<void(double)> progress) override;
    std::optional<ForegroundEvidence> lastExternalApp() const override;
    LiveViewModel* live() const;

private:
    QPointer<LiveViewModel> live_;
};

} // namespace pv
