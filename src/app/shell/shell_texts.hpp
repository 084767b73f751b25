/*
 * Defines the shell's texts as inline constants, shared by every source file that includes them,
 * and a few functions that join them with values known at run time. Some texts are keys as well as
 * labels: routeFor compares destinations with them, so rewording one also changes which text
 * reaches its page. Constants built from productName must stay below it, as they copy it when they
 * are initialised.
 */
#pragma once

// Every text of the application shell: window, menus, sidebar, tray status, quit review and the pages
// that later areas fill.

#include <QString>

#include "common/display_format.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pv::shell_texts {

inline const QString productName = QStringLiteral("PulseVorix");
inline const QString mainWindowTitle = productName;

// Application menu.
inline const QString menuTitle = productName;
inline const QString aboutItem = QStringLiteral("About PulseVorix");
// For version "1.2" this gives the product name, "Version 1.2" on the next line, an empty line and
// then the sentence.
inline QString aboutText(const QString& version) {
    return productName + QStringLiteral("\nVersion ") + version +
           QStringLiteral("\n\nExplains why this computer feels slow.");
}
inline const QString settingsItem = QStringLiteral("Settings\u2026");
inline const QString settingsTitle = QStringLiteral("Settings");
inline const QString quitItem = QStringLiteral("Quit PulseVorix");

// Tray status and its panel.
inline const QString trayTooltip = productName;
inline const QString showStatusItem = QStringLiteral("Show Status");
inline const QString openMainWindowItem = QStringLiteral("Open PulseVorix");

// Quit review.
inline const QString quitButtonPrefix = QStringLiteral("Quit ");
inline const QString keepRunning = QStringLiteral("Keep Running");
inline const QString quitAnyway = QStringLiteral("Quit Anyway");
// Starts with a space so that it can directly follow another sentence.
inline const QString quitInterrupts = QStringLiteral(" Quitting now may interrupt it.");
inline const QString recordingRuns = QStringLiteral("A diagnosis recording is still running.");
inline const QString actionRuns = QStringLiteral("A reviewed action is still running.");
// The prefix brings its own trailing space: for "Notes" the result is "Quit Notes?".
inline QString quitQuestion(const QString& appName) { return quitButtonPrefix + appName + QStringLiteral("?"); }

// Sidebar.
inline const QString brandName = QStringLiteral("pulsevorix");
inline const QString feelsSlowNow = QStringLiteral("feels slow now");
inline const QString feelsSlowNowAccessible = QStringLiteral("Feels slow now");
inline const QString feelsSlowNowHelp =
    QStringLiteral("Mark this moment, keep up to two minutes of preceding observations, and record another 30 "
                   "seconds. Read-only.");
inline const QString symptomTitle = QStringLiteral("Symptom");
inline const QString liveHeading = QStringLiteral("LIVE");
inline const QString investigateHeading = QStringLiteral("INVESTIGATE");
inline const QString footerPlace = QStringLiteral("On your computer. Under your control.");
// A negative count is raised to 0 before the cast, since -1 as an unsigned 64-bit number would
// read 18446744073709551615. The 0LL matches the type of count, which std::max needs to deduce a
// single type.
inline QString footerObservations(long long count) {
    return QString::fromStdString(display::counted(static_cast<std::uint64_t>(std::max(count, 0LL)),
                                                   "recent observation", "recent observations")) +
           QStringLiteral(" in memory. Nothing stops until you review it.");
}

// Destinations that are not among the live pages.
inline const QString fansDestination = QStringLiteral("Fans & heat");
inline const QString appAccessDestination = QStringLiteral("App access");
inline const QString configurationDestination = QStringLiteral("Configuration");
// routeFor reaches the diagnosis page for this text through its fallback, so no live page may
// carry the same name.
inline const QString diagnoseDestination = QStringLiteral("Diagnose");
// Opens a live page only while it equals that page's raw text; with any other spelling routeFor
// would fall back to the diagnosis page.
inline const QString initialDestination = QStringLiteral("Processes");

} // namespace pv::shell_texts
