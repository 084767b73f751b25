#pragma once

// Texts of the diagnosis area that only the windowed program shows; the workflow's own texts live with its
// decisions in the core.

namespace pv::diagnosis_texts {

inline constexpr const char* importMessage =
    "Import a saved Sample Process text report or sampled speedscope JSON. The file stays local.";
inline constexpr const char* importFilter = "Sample Process reports and speedscope JSON (*.txt *.json);;All files (*)";
inline constexpr const char* exportMessage =
    "Save local counters and workload names as Chrome trace-event JSON for Perfetto. This is not an OS "
    "scheduler trace.";
inline constexpr const char* exportFilter = "JSON (*.json)";

} // namespace pv::diagnosis_texts
