#pragma once

// The live pages' vocabulary: which page, and how its rows are grouped. Each page's raw text is also the name
// the dashboard navigates by.

#include "common/json.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace pv {

enum class LivePage { workloads, ports, agents, memory };

template <> struct JsonEnumTable<LivePage> {
    static constexpr std::array<std::pair<LivePage, std::string_view>, 4> entries{{
        {LivePage::workloads, "Processes"},
        {LivePage::ports, "Ports"},
        {LivePage::agents, "Agent sessions"},
        {LivePage::memory, "Memory"},
    }};
};

enum class ProcessGrouping { none, kind, app, category };

template <> struct JsonEnumTable<ProcessGrouping> {
    static constexpr std::array<std::pair<ProcessGrouping, std::string_view>, 4> entries{{
        {ProcessGrouping::none, "Off"},
        {ProcessGrouping::kind, "Kind"},
        {ProcessGrouping::app, "App"},
        {ProcessGrouping::category, "Category"},
    }};
};

} // namespace pv
