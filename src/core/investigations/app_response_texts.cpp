/*
 * Reduces the probe's switch, permission and service answer to one state and builds the wording
 * shown for it. The title is put together from the state's text, while the service note depends
 * only on its own arguments.
 */
#include "investigations/app_response_texts.hpp"

namespace pv {

AppResponseTexts::ProbeState AppResponseTexts::probeState(bool enabled, bool permissionAvailable,
                                                          bool serviceAnswered) {
    // The switch is tested first, so a probe that is switched off reads as off whatever the
    // permission or the service says.
    if (!enabled) return ProbeState::off;
    if (permissionAvailable) return ProbeState::on;
    return serviceAnswered ? ProbeState::needsAccess : ProbeState::unavailable;
}

std::string AppResponseTexts::serviceNote(bool unavailable, std::string_view reason) {
    if (unavailable)
        return std::string(unavailablePrefix) + std::string(reason.empty() ? "it did not answer" : reason) +
               std::string(unavailableSuffix);
    if (reason.empty()) return {};
    return std::string(limitPrefix) + std::string(reason) + ".";
}

std::string_view AppResponseTexts::stateText(ProbeState state) {
    switch (state) {
    case ProbeState::off: return "off";
    case ProbeState::on: return "on";
    case ProbeState::needsAccess: return "needs accessibility support";
    case ProbeState::unavailable: return "accessibility service not available";
    }
    return "off";
}

std::string AppResponseTexts::title(ProbeState state) {
    return std::string(titlePrefix) + std::string(stateText(state));
}

} // namespace pv
