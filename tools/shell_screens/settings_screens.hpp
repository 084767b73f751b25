#pragma once

#include <QDir>

namespace pv {
class LiveViewModel;
}

// Writes settings-*.png into `folder`: the Settings window's three tabs over `live` (which should hold a
// snapshot of this machine), with settings of this run only, so the user's own are never touched: the
// Alerts tab as a build-tree program shows it, and with alerts on, snoozed and notices refused; the Workload
// limits tab with limits and mutes, and its menu open; the Recent alerts tab empty and with alerts.
bool settingsScreens(pv::LiveViewModel& live, const QDir& folder);
