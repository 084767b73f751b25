/*
 * Maps destination text to pages and builds the sidebar's sections from the same live page table
 * and text constants, so an entry's title is also the text that routes to its page. Matching is
 * exact, case included. A page added to the table gains its sidebar entry and its route together.
 */
#include "shell/dashboard_routing.hpp"

#include "shell/shell_texts.hpp"
#include "widgets/live_page_look.hpp"

namespace pv {

DashboardPage routeFor(const QString& destination) {
    for (const auto& [page, raw] : JsonEnumTable<LivePage>::entries)
        if (destination == QString::fromUtf8(raw.data(), qsizetype(raw.size()))) return {DashboardRoute::live, page};
    if (destination == shell_texts::configurationDestination) return {DashboardRoute::configuration, std::nullopt};
    if (destination == shell_texts::appAccessDestination) return {DashboardRoute::appAccess, std::nullopt};
    if (destination == shell_texts::fansDestination) return {DashboardRoute::fans, std::nullopt};
    // "Diagnose" has no test of its own: it ends here, as does an empty or misspelt text.
    return {DashboardRoute::diagnosis, std::nullopt};
}

const std::vector<SidebarSection>& sidebarSections() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<SidebarSection> sections = [] {
        SidebarSection live{shell_texts::liveHeading, {}};
        for (const auto& [page, raw] : JsonEnumTable<LivePage>::entries)
            live.entries.push_back({QString::fromUtf8(raw.data(), qsizetype(raw.size())), live_look::pageSymbol(page)});
        SidebarSection investigate{shell_texts::investigateHeading,
                                   {{shell_texts::fansDestination, QStringLiteral("fan")},
                                    {shell_texts::appAccessDestination, QStringLiteral("lock.shield")},
                                    {shell_texts::configurationDestination, QStringLiteral("doc.text.magnifyingglass")},
                                    {shell_texts::diagnoseDestination, QStringLiteral("waveform.path.ecg")}}};
        return std::vector<SidebarSection>{std::move(live), std::move(investigate)};
    }();
    return sections;
}

} // namespace pv
