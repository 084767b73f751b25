#pragma once

#include <QDir>

namespace pv {
class LiveViewModel;
}

// Writes app-access-*.png and configuration-*.png into `folder`: the App access page over a made-up tree of
// launch files and bundles (the apps with a reviewed app selected, the launch files with one selected, and
// both confirmation sheets, never confirmed), and the Configuration page over a made-up home with a file
// selected.
bool auditScreens(pv::LiveViewModel& live, const QDir& folder);
