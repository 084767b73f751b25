#pragma once

// The live model's own texts for the snapshot export.

#include <string_view>

namespace pv::LiveTexts {

inline constexpr std::string_view exportFileName = "pulsevorix-snapshot.json";
inline constexpr std::string_view exportFilter = "JSON (*.json)";
inline constexpr std::string_view exportMessage =
    "Save all sampled processes, not just the filtered rows. Names, paths, raw PIDs and bind addresses are "
    "omitted. Agent types, resource measurements and port numbers remain.";
inline constexpr std::string_view exportSaved = "Redacted snapshot saved.";
inline constexpr std::string_view exportFailed =
    "Could not save the snapshot. Choose another writable location and try again.";

} // namespace pv::LiveTexts
