#pragma once

// Every text of the program's life on the desktop: the update items, launch at login and completion notices.

#include <QString>

namespace pv::lifecycle_texts {

// Updates.
inline const QString appName = QStringLiteral("PulseVorix");
inline const QString updatesBusy =
    QStringLiteral("Finish the current recording or reviewed process action before checking for updates.");
inline const QString updatesDomainSuffix = QStringLiteral(".Updates");
inline const QString checkForUpdates = QStringLiteral("Check for Updates\u2026");
inline const QString automaticallyCheck = QStringLiteral("Automatically Check for Updates");
inline const QString updateWaits = QStringLiteral("Update will restart when current work finishes.");
inline const QString updatesUnconfigured = QStringLiteral("Updates require a configured signed release.");

// Launch at login. Linux has no approval step and keeps login items as autostart entries, so the two notes
// name the desktop's startup applications.
inline const QString launchAtLogin = QStringLiteral("Launch at Login");
inline const QString loginNeedsApproval = QStringLiteral("Allow it in your desktop\u2019s startup applications.");
inline const QString loginChangeFailed =
    QStringLiteral("Couldn\u2019t change the login setting. Check your desktop\u2019s startup applications.");
// A program run from its build folder has no installed desktop entry for the autostart entry to start.
inline const QString loginNeedsInstalledProgram =
    QStringLiteral("Couldn\u2019t change the login setting: only the installed PulseVorix can start at login.");

// Completion notices.
inline const QString notifyWhenDiagnosisFinishes = QStringLiteral("Notify When Diagnosis Finishes");
// Linux asks no permission for notices: they fail only where the program is not installed or no
// notification server offers actions.
inline const QString noticesNeedInstalledProgram =
    QStringLiteral("Only the installed PulseVorix can post notifications.");
inline const QString noNotificationServer =
    QStringLiteral("No notification server with actions answers on this desktop.");
inline const QString diagnosisCompleteTitle = QStringLiteral("Performance diagnosis complete");
inline const QString diagnosisCompleteBody = QStringLiteral("Open PulseVorix to review the report.");

} // namespace pv::lifecycle_texts
