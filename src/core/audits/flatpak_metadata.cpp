/*
 * Interprets a Flatpak app's declared permissions and works out where its deployed files lie.
 * declaredAreas and permissions get raw lists through the caller's lookup and split them with
 * listValues; the first reduces them to known areas, the second keeps the values for display. The
 * path functions only build strings from an export folder and an app id that isAppID accepts,
 * without touching the disk.
 */
#include "audits/flatpak_metadata.hpp"

#include "audits/app_access_areas.hpp"
#include "common/text.hpp"
#include "common/text_order.hpp"

#include <algorithm>

namespace pv {

namespace {

// The values of a list key as written, negated ones left out.
std::vector<std::string_view> listValues(std::string_view list) {
    // The views point into the list's text, so the caller must keep that string alive. The list
    // x11;!wayland;;pulseaudio; gives x11 and pulseaudio: negated and empty items are skipped, and
    // the final semicolon leaves nothing more to read.
    std::vector<std::string_view> out;
    while (!list.empty()) {
        const auto semicolon = list.find(';');
        const std::string_view item = list.substr(0, semicolon);
        if (!item.empty() && !item.starts_with('!')) out.push_back(item);
        if (semicolon == std::string_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
    return out;
}

std::string_view withoutMode(std::string_view value) {
    const auto colon = value.find(':');
    return colon == std::string_view::npos ? value : value.substr(0, colon);
}

// The leading slash makes the match begin at a whole folder name, so
// /data/myexports/share/applications does not count.
constexpr std::string_view exportSuffix = "/exports/share/applications";

} // namespace

std::vector<std::string> FlatpakMetadata::declaredAreas(const Lookup& value) {
    std::vector<std::string> areas;
    for (const auto& area : AppAccessArea::all()) {
        if (area.source != AppAccessArea::Source::flatpakContext) continue;
        const auto found = value("Context", area.table);
        if (!found) continue;
        const auto values = listValues(*found);
        // An area with no entry needs just one value that is not negated; otherwise home:ro
        // matches the entry home once its mode is cut off.
        const bool declared = area.entry.empty() ? !values.empty()
                                                 : std::any_of(values.begin(), values.end(), [&](std::string_view v) {
                                                       return withoutMode(v) == area.entry;
                                                   });
        if (declared) areas.emplace_back(area.raw);
    }
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return textOrderLess(a, b); });
    return areas;
}

std::vector<std::string> FlatpakMetadata::permissions(const Lookup& value) {
    std::vector<std::string> out;
    for (const auto key : contextKeys)
        if (const auto found = value("Context", key))
            for (const auto v : listValues(*found)) {
                // Checked before each append, so a 33rd value ends the whole walk, later keys
                // included.
                if (out.size() >= maxPermissions) return out;
                out.push_back(std::string(key) + "=" + text::shownText(v.substr(0, maxValueBytes)));
            }
    return out;
}

bool FlatpakMetadata::isAppID(std::string_view id) {
    if (id.size() < 2 || id.size() > 255) return false;
    int elements = 0;
    for (std::string_view rest = id;;) {
        const auto dot = rest.find('.');
        const std::string_view element = rest.substr(0, dot);
        // A trailing dot leaves an empty last element, so "org.example.App." is refused here, as
        // is an id containing two dots in a row.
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
    // For example, /var/lib/flatpak/exports/share/applications with org.example.App gives
    // /var/lib/flatpak/app/org.example.App/current/active.
    const std::string_view installation = applicationsFolder.substr(0, applicationsFolder.size() - exportSuffix.size());
    return std::string(installation) + "/app/" + std::string(appID) + "/current/active";
}

std::optional<std::string> FlatpakMetadata::metadataPath(std::string_view applicationsFolder, std::string_view appID) {
    auto deploy = deployPath(applicationsFolder, appID);
    if (!deploy) return std::nullopt;
    return *deploy + "/metadata";
}

} // namespace pv
