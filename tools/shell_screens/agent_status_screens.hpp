#pragma once

#include <QDir>

namespace pv {
class PulseVorixApp;
}

// Writes the agent hook set-up sheet's screenshots into `folder`; false when one could not be written.
bool agentHookSheetScreens(const QDir& folder);
// Writes the tray panel over scripted sessions (none, nine, thirteen), its controls menu open, and the tray
// glyphs, using the application's diagnosis controller, update driver and login control.
bool agentStatusPanelScreens(const QDir& folder, pv::PulseVorixApp& app);
