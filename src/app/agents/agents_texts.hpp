#pragma once

// The texts of the agent wall's empty state and link sheet and of the tray's status panel controls. The
// cards' own texts, the sheet's explanation, the panel's counts and footer and the hook set-up sheet's texts
// are composed in the core, beside the rules that choose them.

#include "shell/shell_texts.hpp"

#include <QString>

namespace pv::agents_texts {

// The wall's window: named apart from the main window in the desktop's window list.
inline const QString agentWallTitle = shell_texts::productName + QStringLiteral(" \u2014 Agent wall");

// The wall while no session is observed: what it will show, how agents report, how to leave it.
inline const QString wallEmptyCaption = QStringLiteral("AGENT WALL");
inline const QString wallEmptyExplanation = QStringLiteral(
    "Each coding agent at work on this computer appears here as a card sized by the memory it holds: green "
    "while it works, amber while it waits or stops, coral when it fails.");
inline const QString wallEmptyHooks = QStringLiteral(
    "Agents report what they are doing once their status hooks are set up. Without them a running agent shows "
    "in amber as status unavailable.");
inline const QString wallEmptyKeys = QStringLiteral("ESC LEAVES FULL SCREEN \u00b7 F11 ENTERS IT \u00b7 CTRL+W CLOSES THE WALL");

inline const QString linkSheetTitle = QStringLiteral("Link Codex session");
inline const QString sessionIDPlaceholder = QStringLiteral("Session ID");
inline const QString removeLink = QStringLiteral("Remove link");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString linkSession = QStringLiteral("Link session");

// The status panel's buttons and controls menu.
inline const QString openAgentSessions = QStringLiteral("Open Agent Sessions");
inline const QString openApp = QStringLiteral("Open App");
inline const QString moreControls = QStringLiteral("More PulseVorix controls");
inline const QString pauseMonitoring = QStringLiteral("Pause monitoring");
inline const QString resumeMonitoring = QStringLiteral("Resume monitoring");
inline const QString performanceAlerts = QStringLiteral("Performance Alerts\u2026");

} // namespace pv::agents_texts
