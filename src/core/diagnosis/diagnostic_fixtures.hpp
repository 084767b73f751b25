#pragma once

// The two built-in captures that let the diagnosis pages be shown without recording: a short development
// build load and a calm machine three minutes later. Both are marked as fixtures, so the history stores never
// keep them and they never compare with a live recording.

#include "records/diagnostic_capture.hpp"

namespace pv {

struct DiagnosticFixtures {
    // Two minutes of an npm/node build, sampled every 15 s, with the desktop's file indexer at work alongside.
    static DiagnosticCapture temporaryBuildCapture();
    // Fifteen calm seconds, sampled every 3 s, starting 180 s after the build capture.
    static DiagnosticCapture settledCapture();
};

} // namespace pv
