#pragma once

// Timelines for the load-alert tests: a list of passes in, the alerts of each pass out as short texts
// ("cpu since 0 by hog"), so a table reads like the story it tells.

#include "alert_fixtures.hpp"
#include "alerts/load_alert.hpp"

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

namespace pv::test {

// "kind since <seconds> [by <workload name>]" per alert, joined by "; ".
inline std::string describe(const std::vector<LoadAlert>& alerts) {
    std::string out;
    for (const LoadAlert& alert : alerts) {
        if (!out.empty()) out += "; ";
        out += fmt::format("{} since {:g}", enumText(alert.kind()),
                           alert.since().secondsSinceReference - Snap::reference);
        if (alert.contributor()) out += " by " + alert.contributor()->name();
    }
    return out;
}

// Passes every `step` seconds from `from` to `to` inclusive, each made by `make` from its time.
inline std::vector<Snap> every(double from, double to, double step, const std::function<Snap(double)>& make) {
    std::vector<Snap> out;
    for (double t = from; t <= to + 1e-9; t += step)
        out.push_back(make(t));
    return out;
}

} // namespace pv::test
