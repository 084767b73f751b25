#pragma once

#include <QDir>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

namespace pv {
class LiveViewModel;
}

// Writes app-access-*.png and configuration-*.png into `folder`: the App access page over a made-up tree of
// launch files and bundles (the apps with a reviewed app selected, the launch files with one selected, and
// both confirmation sheets, never confirmed), and the Configuration page over a made-up home with a file
// selected; the apps and the selected file once more at each named page size (app-access-apps-<name>.png,
// configuration-selected-<name>.png).
bool auditScreens(pv::LiveViewModel& live, const QDir& folder, const std::vector<std::pair<QString, QSize>>& pageSizes);
