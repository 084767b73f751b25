#pragma once

// The areas an App access review lists on Linux, each with where Linux records it and the name it is shown
// under. The raw names are the ones review notes store, and stay as they are whatever the page shows;
// an area Linux keeps no record of (no permission-store table, no Flatpak declaration) is never listed.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct AppAccessAuditItem;

struct AppAccessArea {
    enum class Source {
        loginList,       // the autostart entries (Startup Applications)
        permissionStore, // a table and entry of the desktop portal's permission store
        flatpakContext,  // a key of a Flatpak app's metadata [Context] group
    };

    std::string_view raw;   // as review notes store it
    std::string_view shown; // what the page calls it
    Source source;
    std::string_view table; // the store's table and entry, or the [Context] key (table) and value (entry, empty: any)
    std::string_view entry;
    bool primary = false;        // ranks an app higher when marked allowed
    bool wherePresent = false;   // listed only where the store holds decisions in it

    // Review order.
    static const std::array<AppAccessArea, 11>& all();
    // The area of a raw name, or nothing for one Linux keeps no record of.
    static const AppAccessArea* find(std::string_view raw);
    // The name shown for a raw area; an area with no Linux entry keeps its raw name.
    static std::string_view shownName(std::string_view raw);

    // The raw names of the areas listed for `app`: the login list and the permission-store areas (a
    // "where present" one only when `heldWherePresent` says the store holds it), then, for a Flatpak app, its
    // declared-access areas. `primary` picks the primary areas or the others.
    static std::vector<std::string_view> listed(const AppAccessAuditItem& app, bool primary,
                                                const std::function<bool(std::string_view raw)>& heldWherePresent);

    // The words for the values the store holds in an area: "yes" is allowed, "no" denied, "ask" ask each
    // time; a location decision is its accuracy ("EXACT" is allowed (exact location), "NONE" denied), its
    // time stamp left out. Anything else is shown as it is.
    static std::string decisionWords(std::string_view raw, const std::vector<std::string>& values);
};

} // namespace pv
