#pragma once

// Sample selection shared by the fans-and-heat analyses. A stored capture's samples are not guaranteed to
// be sorted, unique in time or inside the recording, so each analysis selects and sorts them itself.

#include "records/diagnostic_capture.hpp"

#include <vector>

namespace pv {

enum class TimestampCheck { requireFinite, none };

// The capture's samples stamped from its start to its end (both inclusive), the first of equal instants
// only, sorted by time (stable). With requireFinite, samples whose timestamp is not finite are skipped.
std::vector<const SystemSample*> samplesInRecording(const DiagnosticCapture& capture, TimestampCheck check);

// The sample's hardware reading lists a fan with a measured speed (any value, even 0).
bool hasFanRPM(const SystemSample& sample);

} // namespace pv
