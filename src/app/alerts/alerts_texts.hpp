/*
 * Holds the window's wording as constants that the widgets use as they stand or join to a value.
 * The stepper texts come in pairs: AlertStepper puts the prefix, the number and the suffix
 * together without adding spaces, so each text carries its own, as in "CPU: " + 80 + "% of all
 * cores". Some sentences name numbers that are decided in code, such as the length of the recent
 * list, and have to be changed together with it. The constants are inline, so all files that
 * include the header share one object for each text.
 */
#pragma once

// Every text of the load-alert Settings window: its tabs, the Alerts tab's sections and rows, the Workload
// limits and Recent alerts tabs.

#include <QString>

namespace pv::alerts_texts {

// Tabs, with the kit symbols that mark them.
inline const QString alertsTab = QStringLiteral("Alerts");
// The symbol constants are names for looking up an icon, not words to show, so they must not be
// reworded or translated with the texts around them.
inline const QString alertsSymbol = QStringLiteral("bell");
inline const QString limitsTab = QStringLiteral("Workload limits");
inline const QString limitsSymbol = QStringLiteral("app.badge");
inline const QString recentTab = QStringLiteral("Recent alerts");
inline const QString recentSymbol = QStringLiteral("clock");

// Alerts tab, first section.
inline const QString notifyToggle = QStringLiteral("Notify me about sustained performance problems");
// The last sentence describes how evidence is counted: a gap in the readings starts the sustained
// time again instead of being bridged.
inline const QString firstFooter =
    QStringLiteral("Local and read-only. Alerts never change fan speeds or stop anything automatically. Short "
                   "spikes are ignored; missing readings break a sustained window.");
inline const QString pausedSymbol = QStringLiteral("pause.circle");
inline const QString paused = QStringLiteral("Monitoring is paused. Resume from the menu or main window.");
inline const QString watchingLive = QStringLiteral("Watching live while a diagnostic window is visible.");
inline const QString watchingBackground =
    QStringLiteral("Watching in the background. Healthy captures are 30 seconds apart; sustained signals get a "
                   "closer look.");
// Ends in a space because refreshSnooze() appends the formatted time directly.
inline const QString snoozedUntil = QStringLiteral("Alerts snoozed until ");
inline const QString resumeAlerts = QStringLiteral("Resume alerts");
inline const QString snoozeMenu = QStringLiteral("Snooze alerts");
// Only the label; the 15 and the 60 that are really used stand beside these texts in
// alerts_tab.cpp and must agree with them.
inline const QString snooze15 = QStringLiteral("15 minutes");
inline const QString snooze60 = QStringLiteral("1 hour");
// Shares one label with needsInstalledApp: the notification row shows whichever of the two fits
// its state.
inline const QString notificationsDenied =
    QStringLiteral("System notifications are off. Findings still appear in Recent alerts.");
inline const QString openNotificationSettings = QStringLiteral("Open Notification Settings");
inline const QString allowNotifications = QStringLiteral("Allow system notifications\u2026");
inline const QString needsInstalledApp = QStringLiteral("System notifications need the installed app.");

// Alerts tab, the whole-machine thresholds.
inline const QString wholeComputer = QStringLiteral("Whole computer");
inline const QString cpuShare = QStringLiteral("CPU: ");
// Starts without a space so that the percent sign follows the number directly, whereas units that
// are words begin with one.
inline const QString cpuShareUnit = QStringLiteral("% of all cores");
inline const QString cpuSustained = QStringLiteral("CPU sustained for ");
inline const QString seconds = QStringLiteral(" seconds");
inline const QString memorySustained = QStringLiteral("Memory pressure sustained for ");
// The cooldown is stored in minutes, so its number is shown just as it is kept.
inline const QString cooldown = QStringLiteral("Repeat cooldown: ");
// Also used for the growth window, which is stored in seconds and divided by 60 before it meets
// this word.
inline const QString minutes = QStringLiteral(" minutes");

// Alerts tab, workloads and heat.
inline const QString workloadsHeader = QStringLiteral("Individual workloads");
inline const QString workloadsFooter =
    QStringLiteral("Apps include their helpers. Resident memory can include shared pages; growth does not prove a "
                   "leak. Per-workload limits override these thresholds.");
inline const QString processCPUToggle = QStringLiteral("Sustained workload CPU");
inline const QString processCPU = QStringLiteral("CPU: ");
// Spells out the scale because the whole-computer row above has the same prefix with another
// meaning: here 250% stands for two and a half cores.
inline const QString processCPUUnit = QStringLiteral("% (100% = one core)");
// One duration for two limits, CPU and resident memory, although its stepper stands between the
// two switches.
inline const QString limitDuration = QStringLiteral("CPU / memory limit duration: ");
inline const QString largeMemoryToggle = QStringLiteral("Resident memory above a limit");
inline const QString residentMemory = QStringLiteral("Resident memory: ");
inline const QString gigabytes = QStringLiteral(" GiB");
inline const QString growthToggle = QStringLiteral("Substantial memory growth");
inline const QString growth = QStringLiteral("Growth: ");
// Only the MiB figure comes from the stepper; the 50% is fixed wording and does not follow any
// setting on the tab.
inline const QString growthUnit = QStringLiteral(" MiB and at least 50%");
inline const QString growthWindow = QStringLiteral("Growth window: ");
inline const QString heatHeader = QStringLiteral("Fans & heat");
inline const QString heatFooter =
    QStringLiteral("Fan alerts need readable RPM and a reported maximum. Missing sensors remain unavailable. "
                   "Thermal alerts identify Linux pressure, not a proven heating app or clock throttle.");
inline const QString thermalToggle = QStringLiteral("Sustained serious or critical thermal pressure");
inline const QString thermalDuration = QStringLiteral("Thermal duration: ");
inline const QString fansToggle = QStringLiteral("Sustained high measured fan speed");
inline const QString fanSpeed = QStringLiteral("Fan speed: ");
// The share is taken of the maximum the fan itself reports, which is why the footer says that fans
// without one raise no alert.
inline const QString fanSpeedUnit = QStringLiteral("% of reported maximum");
inline const QString fanDuration = QStringLiteral("Fan duration: ");

// Steppers' buttons, for assistive technology.
inline const QString stepDown = QStringLiteral("Decrement");
// These two are set as accessible names, since the buttons' faces show nothing but a sign.
inline const QString stepUp = QStringLiteral("Increment");

// Workload limits tab.
inline const QString customLimits = QStringLiteral("Custom limits");
// Names the Alerts tab as the place of the shared duration, so renaming that tab or moving its
// duration row makes this text wrong.
inline const QString customLimitsFooter =
    QStringLiteral("Custom limits enable both CPU and resident-memory alerts using the duration on the Alerts tab. "
                   "Limits and mutes follow the app, executable or agent provider across launches; sustained "
                   "evidence always starts fresh.");
inline const QString findWorkload = QStringLiteral("Find a running app or process");
inline const QString addWorkload = QStringLiteral("Add a running workload");
inline const QString remove = QStringLiteral("Remove");
inline const QString limitCPU = QStringLiteral("CPU: ");
inline const QString percent = QStringLiteral("%");
inline const QString mutedHeader = QStringLiteral("Muted workloads");
inline const QString muteWorkload = QStringLiteral("Mute a running workload");
inline const QString nothingMuted = QStringLiteral("Nothing muted");
inline const QString unmute = QStringLiteral("Unmute");

// Under every tab, after a change the settings file would not take (a read-only or full file system).
inline const QString saveFailed =
    QStringLiteral("The change could not be saved locally. The stored setting is shown.");

// Recent alerts tab.
inline const QString recentNote =
    QStringLiteral("Last 50 alerts from this session. Summaries stay in memory and disappear when the app quits.");
// Limited to the time alerts were enabled, because snapshots that arrive while they are off are
// not examined.
inline const QString noRecent = QStringLiteral("No sustained problems detected while alerts were enabled.");
inline const QString investigateHeat = QStringLiteral("Investigate Fans & heat");
inline const QString inspectReadings = QStringLiteral("Inspect current readings");
inline const QString clearRecent = QStringLiteral("Clear recent alerts");

} // namespace pv::alerts_texts
