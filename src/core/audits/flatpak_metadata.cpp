#include "audits/flatpak_metadata.hpp"

#include "common/text_order.hpp"

#include <algorithm>

namespace pv {

namespace {

bool listHolds(std::string_view list, std::string_view wanted) {
    while (!list.empty()) {
        const auto semicolon = list.find(';');
        std::string_view item = list.substr(0, semicolon);
        if (const auto colon = item.find(':'); colon != std::string_view::npos) item = item.substr(0, colon);
        if (item == wanted) return true;
        if (semicolon == std::string_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
    return false;
}

constexpr std::string_view exportSuffix = "/exports/share/applications";

} // namespace

std::vector<std::string> FlatpakMetadata::declaredAreas(const Lookup& value) {
    std::vector<std::string> areas;
    for (const auto& d : declarations) {
        const auto found = value(d.group, d.key);
        if (!found) continue;
        const bool declared = d.value.empty() ? (*found == "talk" || *found == "own") : listHolds(*found, d.value);
        if (declared && std::find(areas.begin(), areas.end(), d.area) == areas.end()) areas.emplace_back(d.area);
    }
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return textOrderLess(a, b); });
    return areas;
}

bool FlatpakMetadata::isAppID(std::string_view id) {
    if (id.size() < 2 || id.size() > 255) return false;
    int elements = 0;
    for (std::string_view rest = id;;) {
        const auto dot = rest.find('.');
        const std::string_view element = rest.substr(0, dot);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9')) return false;
        for (const char c : element)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                return false;
        ++elements;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return elements >= 3;
}

std::optional<std::string> FlatpakMetadata::deployPath(std::string_view applicationsFolder, std::string_view appID) {
    while (applicationsFolder.size() > 1 && applicationsFolder.ends_with('/'))
        applicationsFolder.remove_suffix(1);
    if (!applicationsFolder.ends_with(exportSuffix) || !isAppID(appID)) return std::nullopt;
    const std::string_view installation = applicationsFolder.substr(0, applicationsFolder.size() - exportSuffix.size());
    return std::string(installation) + "/app/" + std::string(appID) + "/current/active";
}

std::optional<std::string> FlatpakMetadata::metadataPath(std::string_view applicationsFolder, std::string_view appID) {
    auto deploy = deployPath(applicationsFolder, appID);
    if (!deploy) return std::nullopt;
    return *deploy + "/metadata";
}

} // namespace pv
