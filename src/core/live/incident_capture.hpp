#pragma once

// The bookkeeping of a timed capture for a diagnosis: when it may start, which evidence samples it keeps
// and the capture it returns. The live model drives the passes and the waits; this decides the rest.

#include "common/date.hpp"
#include "evidence/incident_buffer.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/incident_evidence.hpp"
#include "records/system_sample.hpp"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace pv {

// A capture refused because monitoring is paused or busy. what() is the text shown to the user.
class LiveCaptureRefused : public std::runtime_error {
public:
    static constexpr std::string_view text =
        "Resume monitoring and finish any reviewed action before recording.";
    // The error's domain and code, as the diagnosis pages report it.
    static constexpr std::string_view domain = "PulseVorix";
    static constexpr int code = 1;
    LiveCaptureRefused() : std::runtime_error(std::string(text)) {}
};

class IncidentCapture {
public:
    // A capture for a marked slow moment begins with the buffered evidence of this long before the mark.
    static constexpr double markerLookbackSeconds = 120;

    // A capture is refused while another one runs, while sampling is paused, while a stop review is open
    // and while a stop or quit runs.
    static bool refused(bool capturing, bool paused, bool reviewOpen, bool performingAction) {
        return capturing || paused || reviewOpen || performingAction;
    }

    // Starts the collection at `startedAt`; with a marker, the buffer's samples of the 120 s up to the mark
    // come first.
    IncidentCapture(Date startedAt, std::optional<IncidentMarker> marker, const IncidentBuffer& buffer);

    // Takes the evidence of the pass just run, unless it is missing, older than the start, or the sample
    // already taken last. Returns whether it was taken.
    bool offer(const std::optional<SystemSample>& latest);

    const std::vector<SystemSample>& samples() const { return samples_; }

    // The capture: from the first sample taken (or the start when none was) to `endedAt`.
    DiagnosticCapture finish(Date endedAt) &&;

private:
    Date startedAt_;
    std::optional<IncidentMarker> marker_;
    std::vector<SystemSample> samples_;
};

} // namespace pv
