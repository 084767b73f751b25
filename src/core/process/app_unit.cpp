/*
 * Reads application ids and service names out of systemd unit names and cgroup text. fromCgroup
 * and serviceOf both split the process's systemd path with systemdElements; the first hands the
 * last element to fromUnitName, the second walks the elements from the innermost outwards. Ids are
 * unescaped after the unit name has been cut apart and then checked by plausibleId, so an escaped
 * dash does not split a name and an escaped slash is still rejected. Text that does not parse
 * gives an empty optional.
 */
#include "process/app_unit.hpp"

#include <vector>

namespace pv {
namespace {

constexpr std::string_view unifiedPrefix = "0::";
constexpr std::string_view systemdController = ":name=systemd:";
constexpr std::string_view appSlice = "app.slice";
constexpr std::string_view unitPrefix = "app-";
constexpr std::string_view serviceSuffix = ".service";
constexpr std::string_view scopeSuffix = ".scope";
constexpr std::string_view entrySuffix = ".desktop";
constexpr std::string_view autostartSuffix = "@autostart.service";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// systemd's unit-name escaping undone: "\xNN" is the byte NN; any other backslash stands for itself.
std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // All four characters must be present: in "\x2d" the digits give 2 * 16 + 13 = 45, a dash.
        // The index then moves by three, and the loop's own step makes the fourth.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexDigit(text[i + 2]);
            const int low = hexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A desktop id as entries are named: not empty, no path separator, no control byte (a zero byte included).
bool plausibleId(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (const char c : id)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// The path of the line that places the process in the systemd hierarchy.
std::optional<std::string_view> systemdPath(std::string_view text) {
    std::optional<std::string_view> legacy;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A unified line wins wherever it stands, even after a named systemd line, which is kept
        // just as a fallback.
        if (line.starts_with(unifiedPrefix)) return line.substr(unifiedPrefix.size());
        // "<hierarchy id>:name=systemd:<path>"
        if (const auto at = line.find(systemdController); at != std::string_view::npos && !legacy) {
            // The part before the match must be a bare number, so "4:cpu:/a:name=systemd:/b",
            // where the text occurs inside a path, is not taken.
            const std::string_view id = line.substr(0, at);
            if (!id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos)
                legacy = line.substr(at + systemdController.size());
        }
    }
    return legacy;
}

// The elements of the process's path in the systemd hierarchy; none for text that is too long or holds no
// such path.
std::vector<std::string_view> systemdElements(std::string_view text) {
    // The elements are views into text and stay valid only as long as it does.
    std::vector<std::string_view> elements;
    if (text.size() > AppUnit::maximumTextBytes) return elements;
    const auto path = systemdPath(text);
    if (!path || !path->starts_with('/')) return elements;
    std::string_view rest = path->substr(1);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        elements.push_back(rest.substr(0, slash));
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    }
    return elements;
}

} // namespace

std::optional<AppUnit> AppUnit::fromCgroup(std::string_view text) {
    const auto elements = systemdElements(text);
    if (elements.size() < 2) return std::nullopt;
    // Only the user manager's applications: the unit must lie somewhere below an app.slice.
    bool inAppSlice = false;
    // The last element is left out, since it is the unit itself and must lie below the slice.
    for (std::size_t i = 0; i + 1 < elements.size(); ++i)
        inAppSlice = inAppSlice || elements[i] == appSlice;
    if (!inAppSlice) return std::nullopt;
    return fromUnitName(elements.back());
}

std::optional<AppUnit> AppUnit::fromUnitName(std::string_view unit) {
    if (!unit.starts_with(unitPrefix)) return std::nullopt;
    std::string_view body;
    if (unit.ends_with(serviceSuffix)) {
        // The prefix ends in "-" and the suffix starts with ".", so they cannot overlap and the
        // length cannot wrap below zero.
        body = unit.substr(unitPrefix.size(), unit.size() - unitPrefix.size() - serviceSuffix.size());
        // A template's instance follows the "@".
        if (const auto at = body.find('@'); at != std::string_view::npos) body = body.substr(0, at);
    } else if (unit.ends_with(scopeSuffix)) {
        body = unit.substr(unitPrefix.size(), unit.size() - unitPrefix.size() - scopeSuffix.size());
        // A scope always ends in its instance.
        const auto dash = body.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == body.size()) return std::nullopt;
        // For "app-gnome-org.gnome.Nautilus-1234.scope" this drops "1234" and leaves
        // "gnome-org.gnome.Nautilus", which the code below splits into launcher "gnome" and id
        // "org.gnome.Nautilus".
        body = body.substr(0, dash);
    } else {
        return std::nullopt;
    }

    AppUnit out;
    std::string_view id = body;
    // The first dash ends the launcher, and later ones stay in the id. Without a dash the whole
    // body is the id.
    if (const auto dash = body.find('-'); dash != std::string_view::npos) {
        const std::string_view launcher = body.substr(0, dash);
        if (launcher.empty()) return std::nullopt;
        out.launcher = unescaped(launcher);
        id = body.substr(dash + 1);
    }
    out.desktopId = unescaped(id);
    if (out.desktopId.ends_with(entrySuffix)) out.desktopId.resize(out.desktopId.size() - entrySuffix.size());
    if (!plausibleId(out.desktopId)) return std::nullopt;
    return out;
}

std::optional<std::string> AppUnit::serviceOf(std::string_view cgroupText) {
    const auto elements = systemdElements(cgroupText);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        // A scope met on the way out ends the search, so a service further out is not named for a
        // process inside the scope.
        if (it->ends_with(scopeSuffix)) return std::nullopt;
        if (it->ends_with(serviceSuffix) && it->size() > serviceSuffix.size() && plausibleId(*it))
            return std::string(*it);
    }
    return std::nullopt;
}

std::optional<std::string> AppUnit::autostartEntryId(std::string_view unit) {
    if (!unit.starts_with(unitPrefix) || !unit.ends_with(autostartSuffix)) return std::nullopt;
    const std::string_view body =
        unit.substr(unitPrefix.size(), unit.size() - unitPrefix.size() - autostartSuffix.size());
    std::string id = unescaped(body);
    if (!plausibleId(id)) return std::nullopt;
    return id;
}

// Undoes the launcher split for an id that itself holds a dash: launcher "foo" and id "bar" give
// "foo-bar".
std::optional<std::string> AppUnit::idWithoutLauncher() const {
    if (!launcher) return std::nullopt;
    return *launcher + "-" + desktopId;
}

} // namespace pv
