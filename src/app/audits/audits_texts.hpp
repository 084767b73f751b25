/*
 * Holds the fixed words of two pages as inline QString constants, with small functions for the
 * texts that take a value at run time. QStringLiteral lays the characters down at compile time,
 * and an inline constant has one instance and one address however many sources include it; the
 * Configuration page's column table keeps pointers to its titles instead of copies. Words that
 * differ by state, such as refresh and scanning, are separate constants the page picks between,
 * and prefixes carry their own closing space for the value appended to them.
 */
#pragma once

// The texts of the App access and Configuration pages and their sheets. The texts the core words (cues,
// statuses, evidence lines, summaries) come from the core's audit texts.

#include <QString>

#ifndef Q_MOC_RUN
#include "audits/app_access_areas.hpp"
#endif

#include <string_view>

namespace pv::audits_texts {

// The App access page.
inline const QString appAccessTitle = QStringLiteral("App access");
inline const QString appAccessSubtitle = QStringLiteral("Review launch files and keep dated notes from Settings.");
inline const QString reviewStartup = QStringLiteral("Review Startup Applications");
inline const QString refreshAudit = QStringLiteral("Refresh audit");
// The ellipsis here is the single character U+2026, so a comparison with three dots does not
// match.
inline const QString checking = QStringLiteral("Checking…");
inline const QString bannerTitle = QStringLiteral("Partial audit · reviewed actions");
// The compiler joins the pieces with nothing between them, so each piece but the last ends in a
// space; without it two words would run together. The other texts split over lines follow the same
// rule.
inline const QString bannerBody = QStringLiteral(
    "Launch files are the autostart entries and systemd units read here. Check Startup Applications and each "
    "app's permissions in Settings, then record what you see. Dated notes are not live grants. Moving a launch "
    "file to Trash or resetting a permission decision happens only after you confirm that one item.");
inline const QString sectionLabel = QStringLiteral("Audit section");
inline const QString sectionApps = QStringLiteral("Apps");
// The same words as launchFiles below, but a constant of its own: a change to one does not reach
// the other.
inline const QString sectionStartup = QStringLiteral("Launch files");
inline const QString appSearchPlaceholder = QStringLiteral("Search apps, declarations or launch files");
inline const QString appSearchLabel = QStringLiteral("Search app access audit");
inline const QString checkingMetadata = QStringLiteral("Checking app and startup metadata…");
inline const QString noMatchingApps = QStringLiteral("No matching apps");
inline const QString noMatchingLaunchFiles = QStringLiteral("No matching launch files");
inline const QString placeholderTitle = QStringLiteral("Choose an app to review");
inline const QString placeholderBody = QStringLiteral(
    "Open Startup Applications and the app's permissions in Settings, record only what you can see, and use the "
    "dated notes to decide which access is still needed.");
inline const QString placeholderCaption =
    QStringLiteral("Launch files and app declarations are clues, not permission results.");
inline const QString observed = QStringLiteral("Observed");

// The detail panes.
inline const QString bundleIDPrefix = QStringLiteral("App ID: ");
inline const QString reviewInSettings = QStringLiteral("Review in Settings");
inline const QString reviewInSettingsBody = QStringLiteral(
    "Record only what you see. Saved notes show when you checked; they are not a live permission readout.");
inline const QString openSettings = QStringLiteral("Open Settings");
inline const QString noSettingsApp = QStringLiteral("No settings app known for this desktop");
inline const QString otherPrivacyCategories = QStringLiteral("Other permissions");
inline const QString reviewCue = QStringLiteral(
    "Review cue: a sensitive category was marked allowed and startup evidence exists. Check whether both are still "
    "needed.");
inline const QString saveFailed =
    QStringLiteral("Could not save the Settings note. Try again; the previous notes are unchanged.");
inline const QString readOnlyEvidence = QStringLiteral("Read-only evidence");
inline const QString launchFiles = QStringLiteral("Launch files");
inline const QString noLaunchFile = QStringLiteral(
    "No matching autostart entry or systemd unit found. This does not prove the app cannot start automatically.");
inline const QString appDeclarations = QStringLiteral("App declarations");
inline const QString codeDeclarations = QStringLiteral("App package code declarations");
inline const QString inspectCode = QStringLiteral("Inspect app package code");
inline const QString checkingCode = QStringLiteral("Checking code…");
inline const QString appPrefix = QStringLiteral("App: ");
inline const QString revealInFileManager = QStringLiteral("Reveal in the file manager");
// The lower-case form is the reveal button's visible text on the Configuration page; the
// capitalised one above is that button's accessible name.
inline const QString revealInFileManagerLower = QStringLiteral("reveal in the file manager");
inline const QString moveToTrashEllipsis = QStringLiteral("Move launch file to Trash…");
inline const QString launchFileCaveat = QStringLiteral(
    "Configuration plus a running process does not establish what launched it, whether the item is approved, or "
    "whether it will launch at next login.");
inline const QString resetEllipsis = QStringLiteral("Reset…");
inline const QString changeInSettings = QStringLiteral("Change in Settings");
inline const QString clearNote = QStringLiteral("Clear note");
// An area as the page names it (AppAccessArea's table: notes keep the raw name).
inline QString areaName(std::string_view area) {
    const std::string_view shown = AppAccessArea::shownName(area);
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer. fromUtf8 copies the bytes, and the result does not depend on how long the view's
    // text lives.
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// The sheets and their outcomes.
inline const QString trashTitle = QStringLiteral("Move launch file to Trash?");
// The warnings about the running service and the recreated file come back in moved(), so a change
// to what the action does touches both texts.
inline const QString trashBody = QStringLiteral(
    "Only this file will move to Trash. A running service will not stop, and its app may recreate the file. You "
    "can restore the file from Trash.");
inline const QString moveToTrash = QStringLiteral("Move to Trash");
inline const QString resetTitle = QStringLiteral("Reset Linux permission decision?");
inline const QString resetBody = QStringLiteral(
    "The desktop's permission store holds a decision for this app. Linux will forget this decision and the app may "
    "ask again. To keep access off, turn it off in Settings.");
inline const QString resetDecision = QStringLiteral("Reset decision");
inline const QString cancel = QStringLiteral("Cancel");
// The label goes in as given: "Notes" gives "Moved Notes's launch file to Trash." followed by the
// caution. An empty label would leave the possessive standing alone.
inline QString moved(const QString& label) {
    return QStringLiteral("Moved ") + label +
           QStringLiteral("'s launch file to Trash. A running process was not stopped; the app may recreate the file.");
}
// Takes the area first and the app second; both are QStrings, so the compiler does not catch a
// swap. "Camera" and "Notes" give "Linux reset Camera for Notes." and then the advice to recheck.
inline QString resetDone(const QString& area, const QString& app) {
    return QStringLiteral("Linux reset ") + area + QStringLiteral(" for ") + app +
           QStringLiteral(". The app may ask again; recheck Settings.");
}
// The half-done outcome: the decision is gone but the dated note remains, so it must not be
// reported with resetDone's words.
inline const QString resetNoteKept =
    QStringLiteral("Linux reset the decision, but the saved note could not be cleared. Recheck Settings.");

// The Configuration page.
inline const QString configurationTitle = QStringLiteral("Configuration");
inline const QString configurationSubtitle = QStringLiteral("Find settings for your local shell and agent tools.");
inline const QString refresh = QStringLiteral("Refresh");
inline const QString scanning = QStringLiteral("Scanning…");
inline const QString metadataOnly = QStringLiteral("Metadata only. Nothing edited or deleted.");
// These sentences describe the reach of the scan. A change to which paths are checked, or to
// reading file contents, has to be matched here.
inline const QString configurationNotes = QStringLiteral(
    "Known shell and agent paths under your home folder. No project directories or file contents are scanned. "
    "Presence and age do not prove use or junk.");
inline const QString configurationSearchPlaceholder = QStringLiteral("Search file, path, tool or status");
inline const QString configurationSearchLabel = QStringLiteral("Search configuration files");
inline const QString clearConfigurationSearch = QStringLiteral("Clear configuration search");
// The three titles are stored in capitals for display; the page lowers them when it builds the
// headers' accessible names.
inline const QString columnFile = QStringLiteral("FILE");
inline const QString columnTool = QStringLiteral("TOOL");
inline const QString columnStatus = QStringLiteral("STATUS");
// Completed with a lowered column title, so "FILE" gives "Sort configurations by file".
inline const QString sortBy = QStringLiteral("Sort configurations by ");
inline const QString ascending = QStringLiteral("Ascending");
inline const QString descending = QStringLiteral("Descending");
inline const QString notSorted = QStringLiteral("Not sorted");
// Shown only until the first result arrives. Later scans leave the earlier rows in view and change
// just the refresh button.
inline const QString checkingPaths = QStringLiteral("Checking known configuration paths…");
// For a scan that found nothing while the search is empty. With text in the search field the page
// shows noMatchingFiles instead, since the search may be what hides the rows.
inline const QString noFilesFound = QStringLiteral("No files found in checked paths");
inline const QString noFilesFoundBody = QStringLiteral("This is a bounded inventory, not a whole-disk scan.");
inline const QString noMatchingFiles = QStringLiteral("No matching files");
inline const QString noMatchingFilesBody = QStringLiteral("Try another file name or tool.");
inline const QString knownLocation = QStringLiteral("Known tool location. Loading this file is not verified.");
inline const QString metadataPrefix = QStringLiteral("Metadata: ");

} // namespace pv::audits_texts
