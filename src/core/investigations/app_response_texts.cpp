#include "investigations/app_response_texts.hpp"

namespace pv {

AppResponseTexts::ProbeState AppResponseTexts::probeState(bool enabled, bool permissionAvailable) {
    if (!enabled) return ProbeState::off;
    return permissionAvailable ? ProbeState::on : ProbeState::needsAccess;
}

std::string_view AppResponseTexts::stateText(ProbeState state) {
    switch (state) {
    case ProbeState::off: return "off";
    case ProbeState::on: return "on";
    case ProbeState::needsAccess: return "needs accessibility support";
    }
    return "off";
}

std::string AppResponseTexts::title(ProbeState state) {
    return std::string(titlePrefix) + std::string(stateText(state));
}

} // namespace pv
