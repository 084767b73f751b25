#pragma once

// The before/after verdict of a follow-up on the last-used app's accessibility replies. It gives no verdict
// unless both recordings match on task, length, power mode, fixture source, app, version and probe timeout,
// with enough enabled probes spread over each recording; a missing reply is missing evidence, never a fast
// reply. Processor load and this program's own delays do not enter it.

#include "diagnosis/diagnostic_comparison.hpp"
#include "records/diagnostic_capture.hpp"
#include "records/follow_up.hpp"

namespace pv {

// Compares the evidence's own baseline (before) with `after`, the follow-up recording. Both deltas of the
// result are always empty. Recomputed on every call; never stored.
DiagnosticComparison compareResponsiveness(const FollowUpEvidence& evidence, const DiagnosticCapture& after);

} // namespace pv
