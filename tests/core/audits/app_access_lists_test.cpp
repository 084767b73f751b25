/*
 * Checks how an audit of apps and launch files is turned into the lists, ranks and sentences a
 * user reads. Each test builds an AppAccessAudit by hand with the helpers below, wraps a vector of
 * notes in an AppAccessNoteIndex where ranking needs it, and compares the AppAccessLists results
 * with exact text. The lists and the index hand back pointers into the audit and the note vector,
 * so both must outlive what is read from them. Notes and startup evidence give a rank, and that
 * rank drives both the order of apps and the cue beside them.
 */
#include "audits/app_access_lists.hpp"

#include "scoped_locale.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pv {
namespace {

using Status = AppAccessReviewStatus;
using Note = AppAccessReviewNote;

// The executable and the source path are both derived from the label, so a search that hits either
// of them can be predicted from the label alone. Two items with the same label come out with the
// same id.
StartupAuditItem launchFile(const std::string& label, const std::string& context = "Your autostart entry",
                            StartupAuditItem::Scope scope = StartupAuditItem::Scope::user) {
    StartupAuditItem item;
    item.id = item.source = "/home/u/.config/autostart/" + label + ".desktop";
    item.label = label;
    item.context = context;
    item.scope = scope;
    item.executable = "/usr/bin/" + label;
    return item;
}

// The path follows from the name, so two apps with the same name share a path and can differ only
// by identifier. A test that needs separate folders has to set the path afterwards.
AppAccessAuditItem app(const std::string& name, std::optional<std::string> bundleID = std::nullopt,
                       std::vector<std::string> requests = {}, std::vector<StartupAuditItem> startup = {}) {
    AppAccessAuditItem a;
    a.name = name;
    a.path = "/Applications/" + name + ".app";
    a.bundleID = std::move(bundleID);
    a.declaredRequests = std::move(requests);
    a.startupItems = std::move(startup);
    return a;
}

// Takes the path and the identifier from the app itself, because the index needs both to agree
// before it ties a note to an app. The default date serves here, as no expectation depends on it.
Note note(const AppAccessAuditItem& a, const std::string& area, Status status = Status::shownAllowed) {
    return Note{a.path, a.bundleID, area, status, Date{}};
}

// Keeps the order of the list, so one comparison checks both which apps were chosen and how they
// were sorted.
std::vector<std::string> names(const std::vector<const AppAccessAuditItem*>& apps) {
    std::vector<std::string> out;
    for (const auto* a : apps)
        out.push_back(a->name);
    return out;
}

TEST(AppAccessLists, SearchJoinsTheFieldsAndNeverFindsAnAppByItsLaunchFile) {
    AppAccessAudit audit;
    // Mailer owns the launch file "sync-helper", which lets the searches below tell an app's own
    // fields from those of its launch file.
    audit.apps = {app("Mailer", "com.example.mail", {"Devices", "Files and Folders"}, {launchFile("sync-helper")}),
                  app("viewer", std::nullopt, {"Network"})};
    audit.otherStartupItems = {launchFile("updater", "System service", StartupAuditItem::Scope::system)};
    const std::vector<Note> none;
    // The index is built over a named vector because the notes it returns are elements of that
    // vector, not copies.
    const AppAccessNoteIndex notes(none);
    const auto found = [&](std::string_view search) { return names(AppAccessLists::apps(audit, notes, search)); };
    const auto launchFound = [&](std::string_view search) {
        std::vector<std::string> out;
        for (const auto* i : AppAccessLists::startupItems(audit, search))
            out.push_back(i->label);
        return out;
    };
    EXPECT_EQ(found(""), (std::vector<std::string>{"Mailer", "viewer"}));
    EXPECT_EQ(found(" "), (std::vector<std::string>{"Mailer", "viewer"})); // the joining spaces
    // Matching ignores case: the name is stored as "viewer".
    EXPECT_EQ(found("VIEWER"), (std::vector<std::string>{"viewer"}));
    // Declared areas are searched by the names the page shows.
    EXPECT_EQ(found("files"), (std::vector<std::string>{"Mailer"}));
    EXPECT_EQ(found("com.example"), (std::vector<std::string>{"Mailer"}));
    // The file belongs to Mailer, yet only the launch-file list may find it.
    EXPECT_TRUE(found("sync-helper").empty());
    EXPECT_EQ(launchFound("sync-helper"), (std::vector<std::string>{"sync-helper"}));
    // Matches the context "System service", again without regard to case.
    EXPECT_EQ(launchFound("system service"), (std::vector<std::string>{"updater"}));
    // Both executables lie in this folder, so a hit here shows that the executable path is
    // searched as well.
    EXPECT_EQ(launchFound("/usr/bin/"), (std::vector<std::string>{"sync-helper", "updater"}));
    EXPECT_EQ(launchFound(" ").size(), 2u);
    // The reverse of the rule above: a launch file is not found by the name of the app that owns
    // it.
    EXPECT_TRUE(launchFound("Mailer").empty());
}

TEST(AppAccessLists, RanksByNotesAndStartupEvidence) {
    const auto withLaunch = app("A", "com.a", {}, {launchFile("a")});
    const auto plain = app("B", "com.b");
    // One app with its notes, and the rank and cue they must give. The cue is a view of a string
    // literal, which lives as long as the program.
    struct Case {
        const char* name;
        AppAccessAuditItem app;
        std::vector<Note> notes;
        int rank;
        std::string_view cue;
    };
    // Rank 0 is no evidence, 1 is notes that raise nothing, 2 is startup evidence, 3 is a
    // sensitive area marked allowed and 4 is both of the last two. Startup evidence is either a
    // launch file or an allowed "Login Items" note, so rank 2 has two cues and listCue needs the
    // app as well as the rank.
    const std::vector<Case> cases{
        {"nothing", plain, {}, 0, "No launch-file match · grants unverified"},
        {"a launch file", withLaunch, {}, 2, "Launch file found · approval unknown"},
        {"a launch file and Camera allowed", withLaunch, {note(withLaunch, "Camera")}, 4,
         "Review access + startup · Settings notes"},
        {"Startup Applications allowed", plain, {note(plain, "Login Items")}, 2,
         "Startup Applications marked enabled · Settings note"},
        {"Startup Applications and Location allowed", plain, {note(plain, "Login Items"), note(plain, "Location")}, 4,
         "Review access + startup · Settings notes"},
        {"Screenshots allowed alone", plain, {note(plain, "Screen Recording")}, 3,
         "Sensitive access marked allowed · Settings notes"},
        {"Screenshots shown off", plain, {note(plain, "Screen Recording", Status::shownOff)}, 1,
         "Settings notes saved · check dates in detail"},
        // Not a primary area on Linux, and an area Linux keeps no record of.
        {"only Background allowed", plain, {note(plain, "Background")}, 1, "Settings notes saved · check dates in detail"},
        {"only Full Disk Access allowed", plain, {note(plain, "Full Disk Access")}, 1,
         "Settings notes saved · check dates in detail"},
        {"a note of the same path without an identifier", plain,
         {Note{plain.path, std::nullopt, "Microphone", Status::shownAllowed, Date{}}}, 0,
         "No launch-file match · grants unverified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Points into the notes of this case, which stay in place for the whole loop.
        const AppAccessNoteIndex index(c.notes);
        const int rank = AppAccessLists::reviewPriority(index, c.app);
        EXPECT_EQ(rank, c.rank);
        EXPECT_EQ(AppAccessLists::listCue(rank, c.app), c.cue);
    }
    // Two absent identifiers are equal.
    const auto anonymous = app("C");
    // An allowed Camera note without startup evidence gives 3, so the note must have been matched
    // although neither side has an identifier.
    const std::vector<Note> notes{note(anonymous, "Camera")};
    EXPECT_EQ(AppAccessLists::reviewPriority(AppAccessNoteIndex(notes), anonymous), 3);
    // Compares addresses: the index must return the caller's own note.
    EXPECT_EQ(AppAccessNoteIndex(notes).note(anonymous, "Camera"), &notes[0]);
    // The path is the same, but "com.c" against no identifier is a mismatch, so no note is found.
    EXPECT_EQ(AppAccessNoteIndex(notes).note(app("C", "com.c"), "Camera"), nullptr);
}

TEST(AppAccessLists, OrdersByRankThenNameAsAFileManagerDoes) {
    // The expected order is written for this locale, so it is set before anything is sorted.
    test::ScopedLocale locale("en_US.UTF-8");
    AppAccessAudit audit;
    // Only "Zed" has a launch file. It ranks 2 against 0 for the others and so comes first,
    // although its name sorts last. Among the rest, digits compare as numbers, which puts 2 before
    // 10.
    audit.apps = {app("App 10"), app("app 2"), app("Zed", "z.z", {}, {launchFile("z")}), app("App 2"),
                  app("beta")};
    // The helper would have given "/Applications/App 2.app". This puts the two apps whose names
    // differ only in case into different folders.
    audit.apps[3].path = "/Applications/Other/App 2.app";
    const std::vector<Note> none;
    EXPECT_EQ(names(AppAccessLists::apps(audit, AppAccessNoteIndex(none), "")),
              (std::vector<std::string>{"Zed", "app 2", "App 2", "App 10", "beta"}));
    // A note moves an application at once.
    const std::vector<Note> notes{note(audit.apps[4], "Microphone")};
    // An allowed Microphone note lifts "beta" from 0 to 3, past the 2 of "Zed".
    EXPECT_EQ(names(AppAccessLists::apps(audit, AppAccessNoteIndex(notes), "")).front(), "beta");
}

TEST(AppAccessLists, OrdersLaunchFilesByLabelAsAFileManagerDoesNotByPlainTextOrder) {
    test::ScopedLocale locale("en_US.UTF-8");
    AppAccessAudit audit;
    // "backup" appears both here and among the other startup items. The two have equal fields, so
    // only their addresses can show which one was listed first.
    audit.apps = {app("A", std::nullopt, {}, {launchFile("Sync 10"), launchFile("backup")})};
    audit.otherStartupItems = {launchFile("Sync 9"), launchFile("Updater"), launchFile("backup")};
    std::vector<std::string> labels;
    for (const auto* i : AppAccessLists::startupItems(audit, ""))
        labels.push_back(i->label);
    // Plain text order would give "Sync 10", "Sync 9", "Updater", "backup", "backup".
    EXPECT_EQ(labels, (std::vector<std::string>{"backup", "backup", "Sync 9", "Sync 10", "Updater"}));
    // Equal labels keep the order of the whole list: the app's launch file first.
    EXPECT_EQ(AppAccessLists::startupItems(audit, "")[0], &audit.apps[0].startupItems[1]);
}

TEST(AppAccessLists, CountsLaunchFilesByWhoseFolderTheyLieIn) {
    using Scope = StartupAuditItem::Scope;
    AppAccessAudit audit;
    // By scope, "a" here and "d" and "e" below are the user's, "b" is for all users and "c" is the
    // system's, which gives 3, 1 and 1.
    audit.apps = {app("A", std::nullopt, {}, {launchFile("a"), launchFile("b", "All-user autostart entry", Scope::allUsers)})};
    audit.otherStartupItems = {launchFile("c", "System service", Scope::system),
                               launchFile("d", "Your systemd user unit"), launchFile("e")};
    // Files checked is a number of its own, not the length of the lists: the audit holds five
    // launch files, and the summary still says 9.
    audit.checkedStartupFiles = 9;
    audit.unavailable = 2;
    EXPECT_EQ(AppAccessLists::startupCounts(audit), (AppAccessLists::StartupCounts{3, 1, 1}));
    // Each count takes its noun in the singular for one.
    EXPECT_EQ(AppAccessLists::startupSummaryLine(audit), "3 in your folders · 1 in all-user folders · 1 system service · "
                                                         "Startup Applications are your autostart entries");
    // The time arrives as finished text and stays the last part, whatever other parts are added
    // before it.
    EXPECT_EQ(AppAccessLists::summaryLine(audit, "9:41:00 AM"),
              "1 top-level app · 9 launch files checked · 2 unavailable entries · 9:41:00 AM");
    // The flag adds a part of its own, while the two counts drop to one to reach the singular
    // wording.
    audit.limited = true;
    audit.checkedStartupFiles = 1;
    audit.unavailable = 1;
    EXPECT_EQ(AppAccessLists::summaryLine(audit, "t"),
              "1 top-level app · 1 launch file checked · 1 unavailable entry · scan limit reached · t");
    // Each condition adds its part without replacing another, so the scan limit and the oversized
    // folder appear together.
    audit.oversizedFolders = {"/etc/systemd/system"};
    EXPECT_EQ(AppAccessLists::summaryLine(audit, "t"), "1 top-level app · 1 launch file checked · 1 unavailable "
                                                       "entry · scan limit reached · /etc/systemd/system not listed "
                                                       "whole: over the 2,048-entry budget · t");
}

TEST(AppAccessLists, WordsTheEvidenceOfThePanes) {
    auto a = app("A", std::nullopt, {"Files and Folders", "Network"});
    AppAccessAudit audit;
    // This flag is looked at before the process count. With a sample, a count of 0 means that
    // nothing was observed; without one, nothing can be said.
    audit.liveSampleAvailable = true;
    EXPECT_EQ(AppAccessLists::runningLine(&audit, a), "No process observed in the latest live sample.");
    a.observedProcesses = 1;
    EXPECT_EQ(AppAccessLists::runningLine(&audit, a), "1 process observed in the latest live sample.");
    a.observedProcesses = 3;
    EXPECT_EQ(AppAccessLists::runningLine(&audit, a), "3 processes observed in the latest live sample.");
    // The app still carries a count of 3 here, and the line must not use it.
    audit.liveSampleAvailable = false;
    EXPECT_EQ(AppAccessLists::runningLine(&audit, a), "Live process sample unavailable. Running state is unknown.");
    auto item = launchFile("x");
    EXPECT_EQ(AppAccessLists::launchRunningLine(&audit, item), "Live process sample unavailable");
    audit.liveSampleAvailable = true;
    EXPECT_EQ(AppAccessLists::launchRunningLine(&audit, item), "Exact executable not observed in latest sample");
    // "Files and Folders" is shown as "Files", the display name, while "Network" stays as it is.
    EXPECT_EQ(AppAccessLists::declarationsLine(a),
              "App declares possible requests for: Files, Network. These are not current grants.");
    EXPECT_EQ(AppAccessLists::declarationsLine(app("B")),
              "No Flatpak permissions declared. This does not prove the app lacks sensitive access.");

    // The same "Login Items" note goes into both calls below, so the choice between "enabled" and
    // "allowed" comes from the flag and not from the note's area.
    const Note allowed{"/A.app", std::nullopt, "Login Items", Status::shownAllowed, Date{}};
    // A null note stands for an area that has no note.
    EXPECT_EQ(AppAccessLists::statusLabel(nullptr, false), "Not checked");
    EXPECT_EQ(AppAccessLists::statusLabel(&allowed, true), "Shown enabled");
    EXPECT_EQ(AppAccessLists::statusLabel(&allowed, false), "Shown allowed");

    // Evidence as first constructed counts as unavailable and gives a single line. A reason adds a
    // second line, word for word.
    InstalledAppCodeEvidence evidence;
    ASSERT_EQ(AppAccessLists::codeLines(evidence).size(), 1u);
    EXPECT_EQ(AppAccessLists::codeLines(evidence)[0].text,
              "Code identity unavailable. This does not establish that the app is unsafe.");
    evidence.reason = "Not installed from a package: no package record lists its program.";
    ASSERT_EQ(AppAccessLists::codeLines(evidence).size(), 2u);
    EXPECT_EQ(AppAccessLists::codeLines(evidence)[1].text, *evidence.reason);
    // Cleared so that the valid case starts without a leftover reason.
    evidence.reason.reset();
    // With no team or identifier there is no package line, so the result has three lines:
    // checksum, sandbox and capabilities.
    evidence.status = InstalledAppCodeEvidence::Status::valid;
    std::vector<std::string> lines;
    for (const auto& l : AppAccessLists::codeLines(evidence))
        lines.push_back(l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "On-disk program matches its package's installed checksum. This does not verify running "
                         "code or safety.",
                         "Flatpak sandbox not declared", "No mapped capabilities found; absence does not rule out access."}));
    // Setting both adds the package line at index 1 and moves the sandbox and capability lines
    // down by one.
    evidence.team = "editor:amd64";
    evidence.identifier = "1.2-3";
    lines.clear();
    for (const auto& l : AppAccessLists::codeLines(evidence))
        lines.push_back(l.text);
    EXPECT_EQ(lines[1], "Package: editor:amd64 1.2-3");
    // The source changes the first sentence and puts the word "commit" before the identifier.
    evidence.source = InstalledAppCodeEvidence::Source::flatpak;
    evidence.team = "org.example.App";
    // As long as a SHA-256 hash in hex; it must be printed whole, not shortened.
    evidence.identifier = std::string(64, 'a');
    evidence.sandboxed = true;
    evidence.declaredCapabilities = {"shared=network", "devices=dri"};
    lines.clear();
    for (const auto& l : AppAccessLists::codeLines(evidence))
        lines.push_back(l.text);
    EXPECT_EQ(lines[0], "App deployed from a recorded Flatpak commit. This does not verify running code or safety.");
    EXPECT_EQ(lines[1], "Package: org.example.App commit " + std::string(64, 'a'));
    EXPECT_EQ(lines[2], "Flatpak sandbox declared");
    EXPECT_EQ(lines[3], "Declared Flatpak permissions: shared=network, devices=dri. These are not grants the desktop "
                        "recorded.");

    // The store's raw values in words; a location decision is its accuracy, its time stamp left out.
    const struct {
        std::string_view area;
        // Values are normally translated one by one and joined, so "ask", "yes" becomes "ask each
        // time, allowed". For Location the first value is the accuracy and the second is dropped.
        // A value without a known wording, such as "maybe", is shown as it stands.
        std::vector<std::string> values;
        std::string line;
    } decisions[] = {
        {"Camera", {"yes"}, "Desktop permission store: allowed"},
        {"Microphone", {"no"}, "Desktop permission store: denied"},
        {"Background", {"ask", "yes"}, "Desktop permission store: ask each time, allowed"},
        {"Location", {"EXACT", "0"}, "Desktop permission store: allowed (exact location)"},
        {"Location", {"CITY", "1700000000"}, "Desktop permission store: allowed (city)"},
        {"Location", {"NONE", "0"}, "Desktop permission store: denied"},
        {"Location", {"SOMETHING"}, "Desktop permission store: SOMETHING"},
        {"Notifications", {"maybe"}, "Desktop permission store: maybe"},
    };
    for (const auto& d : decisions)
        EXPECT_EQ(AppAccessLists::storedDecisionLine(d.area, d.values), d.line) << d.area;
}

} // namespace
} // namespace pv
