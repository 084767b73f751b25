#pragma once

// The live model's own texts for the snapshot export.

#include <string>
#include <string_view>

namespace pv::LiveTexts {

inline constexpr std::string_view exportFileName = "pulsevorix-snapshot.json";
inline constexpr std::string_view exportFilter = "JSON (*.json)";
inline constexpr std::string_view exportMessage =
    "Save all sampled processes, not just the filtered rows. Names, paths, raw PIDs and bind addresses are "
    "omitted. Agent types, resource measurements and port numbers remain.";
inline constexpr std::string_view exportSaved = "Redacted snapshot saved.";
inline constexpr std::string_view exportFailedLead = "Could not save the snapshot";
inline constexpr std::string_view exportFailedAdvice = "Choose another writable location and try again.";

// "Could not save the snapshot. Choose another writable location and try again.", with the reason the file
// could not be written (the save's own words: "could not replace \"...\": it is a link that belongs to
// another user") before the advice when there is one.
inline std::string exportFailed(std::string_view reason = {}) {
    std::string text(exportFailedLead);
    if (!reason.empty()) text.append(": ").append(reason);
    return text.append(". ").append(exportFailedAdvice);
}

} // namespace pv::LiveTexts
