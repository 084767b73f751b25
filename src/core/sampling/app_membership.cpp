/*
 * Derives the desktop ids a process may belong to from its control groups or its Flatpak record,
 * and checks them against the id its row carries. The check in holds reads both texts again and
 * passes them through desktopIds, so it follows the same precedence as any other caller of that
 * function.
 */
#include "sampling/app_membership.hpp"

#include "platform/desktop_entry.hpp"
#include "common/text.hpp"
#include "process/app_unit.hpp"

#include <algorithm>

namespace pv {
namespace {

// The group and key of a Flatpak instance record that name its application.
constexpr std::string_view flatpakGroup = "Application";
constexpr std::string_view flatpakKey = "name";

} // namespace

std::vector<std::string> AppMembership::desktopIds(std::string_view cgroup,
                                                   const std::function<bool(std::string&)>& record,
                                                   bool& flatpak) {
    std::vector<std::string> ids;
    // Cleared before the early return below, so a value left by an earlier call cannot survive.
    flatpak = false;
    // An app unit settles the matter: the Flatpak record is not asked for even if it would name
    // another application.
    if (const auto unit = AppUnit::fromCgroup(cgroup)) {
        ids.push_back(unit->desktopId);
        if (auto whole = unit->idWithoutLauncher()) ids.push_back(std::move(*whole));
        return ids;
    }
    std::string text;
    if (record && record(text))
        if (auto app = flatpakApp(text)) {
            ids.push_back(std::move(*app));
            flatpak = true;
        }
    return ids;
}

std::optional<std::string> AppMembership::flatpakApp(std::string_view record) {
    auto app = DesktopEntry::groupValue(record, flatpakGroup, flatpakKey);
    // A name that is not a valid desktop id counts as no name, which leaves the id list empty and
    // the flag false.
    if (!app || !DesktopId::isValid(*app)) return std::nullopt;
    return app;
}

bool AppMembership::holds(const native::ProcReader& reader, const LiveProcess& process) {
    if (!process.inDesktopApp() || !process.appId()) return true;
    std::string cgroup, record;
    if (!reader.readApplicationGroups(process.id().pid, process.id().started, cgroup, record)) return false;
    bool flatpak = false;
    const auto ids = desktopIds(
        cgroup,
        [&](std::string& out) {
            // The record was already read along with the groups, so it can be moved out:
            // desktopIds asks for it at most once. An empty record counts as none, and with no ids
            // at all the process does not hold.
            out = std::move(record);
            return !out.empty();
        },
        flatpak);
    // However the entry was found for the id, it is the same application.
    return std::any_of(ids.begin(), ids.end(),
                       [&](const std::string& id) { return text::equalsIgnoringCase(id, *process.appId()); });
}

} // namespace pv
