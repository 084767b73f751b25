#pragma once

#include <QDir>

namespace pv {
class PulseVorixApp;
}

// Writes the processes page grouped by App over a crafted proc tree whose processes run in desktop
// application units and a Flatpak instance, sampled by the product's sampler with an applications folder of
// its own, in the main window at the sizes that fill a 1600x1000 and a 1366x768 screen
// (processes-by-app-*); false when one could not be written.
bool appIdentityScreens(const QDir& folder, pv::PulseVorixApp& app);
