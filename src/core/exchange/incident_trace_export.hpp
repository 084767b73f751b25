#pragma once

// One capture as a trace-event document (the JSON object form of the Trace Event Format that Chrome's
// trace viewer and Perfetto open): the sampled machine counters, this program's own responsiveness
// readings, fan speeds, per-workload processor use and the slow-moment marker. Only what the capture
// holds: a missing or non-finite reading is left out, never written as a placeholder.

#include "records/diagnostic_capture.hpp"

#include <string>
#include <string_view>

namespace pv::IncidentTraceExport {

// The file name the save dialog proposes.
inline constexpr std::string_view defaultFileName = "PulseVorix-incident.json";

// The whole document as compact UTF-8 JSON with sorted keys. Pure; any thread. Throws JsonEncodeError
// only when a number cannot be written (a marker date too far from the epoch to be a time).
std::string data(const DiagnosticCapture& capture);

} // namespace pv::IncidentTraceExport
