/*
 * Keeps one fixed table of access areas and answers from it which areas to list for an app, what
 * to call them and how to word their stored values. Lookups go by raw name, and lists come out in
 * table order, so moving a row moves it in the lists too. Names without a row and values without a
 * known word pass through unchanged instead of failing.
 */
#include "audits/app_access_areas.hpp"

#include "audits/app_access_audit.hpp"

namespace pv {

using Source = AppAccessArea::Source;

// The table is static, so the pointers find() returns and the names taken from it stay valid for
// the whole run.
const std::array<AppAccessArea, 11>& AppAccessArea::all() {
    // The portals keep camera and microphone decisions under "devices", screenshots under "screenshot",
    // running in the background under "background" and notifications under "notifications".
    static constexpr std::array<AppAccessArea, 11> areas{{
        {"Login Items", "Startup Applications", Source::loginList, {}, {}, false, false},
        {"Camera", "Camera", Source::permissionStore, "devices", "camera", true, false},
        {"Microphone", "Microphone", Source::permissionStore, "devices", "microphone", true, false},
        {"Screen Recording", "Screenshots", Source::permissionStore, "screenshot", "screenshot", true, false},
        {"Location", "Location", Source::permissionStore, "location", "location", true, false},
        {"Background", "Background", Source::permissionStore, "background", "background", false, false},
        {"Notifications", "Notifications", Source::permissionStore, "notifications", "notification", false, true},
        {"Files and Folders", "Files", Source::flatpakContext, "filesystems", {}, false, false},
        {"Devices", "Devices", Source::flatpakContext, "devices", {}, false, false},
        {"Sockets", "Sockets", Source::flatpakContext, "sockets", {}, false, false},
        {"Network", "Network", Source::flatpakContext, "shared", "network", false, false},
    }};
    return areas;
}

const AppAccessArea* AppAccessArea::find(std::string_view raw) {
    for (const auto& area : all())
        if (area.raw == raw) return &area;
    return nullptr;
}

// For a raw name without a row the result is the caller's own view, so it lives only as long as
// that text does.
std::string_view AppAccessArea::shownName(std::string_view raw) {
    const AppAccessArea* area = find(raw);
    return area != nullptr ? area->shown : raw;
}

std::vector<std::string_view> AppAccessArea::listed(const AppAccessAuditItem& app, bool primary,
                                                    const std::function<bool(std::string_view)>& heldWherePresent) {
    std::vector<std::string_view> out;
    for (const auto& area : all()) {
        if (area.primary != primary || area.source == Source::loginList) continue;
        if (area.source == Source::flatpakContext && !app.flatpak) continue;
        // An empty callback counts as "not held", so such an area drops out when the caller has no
        // store to ask.
        if (area.wherePresent && !(heldWherePresent && heldWherePresent(area.raw))) continue;
        out.push_back(area.raw);
    }
    return out;
}

namespace {

// An empty result means the value is unknown; decisionWords() then shows the stored text itself.
std::string_view valueWord(std::string_view value) {
    if (value == "yes") return "allowed";
    if (value == "no") return "denied";
    if (value == "ask") return "ask each time";
    return {};
}

// xdg-desktop-portal stores a location decision as the accuracy granted, then when it was last used.
std::string_view accuracyWords(std::string_view accuracy) {
    if (accuracy == "NONE") return "denied";
    if (accuracy == "COUNTRY") return "allowed (country)";
    if (accuracy == "CITY") return "allowed (city)";
    if (accuracy == "NEIGHBORHOOD") return "allowed (neighbourhood)";
    if (accuracy == "STREET") return "allowed (street)";
    if (accuracy == "EXACT") return "allowed (exact location)";
    return {};
}

} // namespace

std::string AppAccessArea::decisionWords(std::string_view raw, const std::vector<std::string>& values) {
    if (raw == "Location" && !values.empty()) {
        // Only the first value is worded: {"EXACT", "12345"} gives "allowed (exact location)", and
        // an unknown accuracy is returned as stored.
        const std::string_view words = accuracyWords(values.front());
        return words.empty() ? values.front() : std::string(words);
    }
    std::string out;
    for (const auto& value : values) {
        const std::string_view word = valueWord(value);
        if (!out.empty()) out += ", ";
        // For example, {"yes", "maybe"} becomes "allowed, maybe". No values give an empty string.
        out += word.empty() ? std::string_view(value) : word;
    }
    return out;
}

} // namespace pv
