#pragma once

// Texts of the diagnosis area that only the windowed program shows; the workflow's own texts live with its
// decisions in the core.

namespace pv::diagnosis_texts {

inline constexpr const char* importMessage =
    "Import perf script text or sampled speedscope JSON. Make the text with perf record -g -p <pid>, then "
    "perf script > file.txt. The file stays local.";
inline constexpr const char* importFilter =
    "perf script text or speedscope JSON (*.txt *.json);;All files (*)";
inline constexpr const char* exportMessage =
    "Save local counters and workload names as Chrome trace-event JSON for Perfetto. This is not an OS "
    "scheduler trace.";
inline constexpr const char* exportFilter = "JSON (*.json)";

} // namespace pv::diagnosis_texts
