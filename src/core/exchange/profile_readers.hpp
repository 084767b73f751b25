#pragma once

// The readers behind ProfileImporter::parse, for the importer, its tests and its fuzzing harnesses. All
// take input already capped at ProfileImporter::maximumBytes and, for the text readers, valid UTF-8; all
// throw ProfileImportError. The returned profile has no id yet.

#include "exchange/imported_profile.hpp"

#include <string_view>

namespace pv::profile_readers {

// The refusal of a text that no text reader recognises; it says how to make a file this importer reads.
inline constexpr std::string_view noProfileFound =
    "No perf script samples found. Record with perf record -g -p <pid>, then save perf script > file.txt. "
    "Raw perf.data, binary traces and arbitrary logs are not supported by this importer.";
inline constexpr std::string_view tooManyThreads = "Too many threads.";
inline constexpr std::string_view tooManyObservations = "Too many stack observations.";

ImportedProfile speedscope(std::string_view json);
ImportedProfile sampleProcess(std::string_view text);
ImportedProfile perfScript(std::string_view text);

// Whether the text is perf script output: its first line that is neither blank nor a "#" comment is a
// sample's header line.
bool looksLikePerfScript(std::string_view text);

} // namespace pv::profile_readers
