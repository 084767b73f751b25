#pragma once

// Which page the main window's detail column shows for a destination, and the sidebar's entries. A
// destination is any text: the eight entries name pages, anything else falls through to the diagnosis page.

#include "live/live_page.hpp"

#include <QString>
#include <optional>
#include <vector>

namespace pv {

enum class DashboardRoute { live, configuration, appAccess, fans, diagnosis };

struct DashboardPage {
    DashboardRoute route;
    // Present exactly for the live route.
    std::optional<LivePage> livePage;
    bool operator==(const DashboardPage&) const = default;
};

// First match wins: a live page's raw text, then the three investigation pages, then the diagnosis page.
DashboardPage routeFor(const QString& destination);

struct SidebarEntry {
    QString title;
    QString symbol;
};

struct SidebarSection {
    QString heading;
    std::vector<SidebarEntry> entries;
};

// "LIVE" (one entry per live page, in declaration order) and "INVESTIGATE".
const std::vector<SidebarSection>& sidebarSections();

} // namespace pv
