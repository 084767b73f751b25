// The "What is this?" panel: explanation, ancestor application, the two checks' results on Linux and the
// state of one process instance's checks.

#include "live/process_understanding_panel.hpp"
#include "live_fixtures.hpp"
#include "process/process_catalog.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using P = ProcessUnderstandingPanel;
using test::Proc;

// Checks the texts that ProcessUnderstandingPanel derives from a process, a code identity and a
// startup scan, and the order of calls that ProcessUnderstandingState accepts. The two helpers
// here build identities and scans by hand, so most panel cases run without touching the real
// system; one case inspects the test process itself. The panel functions take values and return
// texts, while the state object holds the latest results and the running flags that the button
// texts are chosen from. A validation result is matched to its request by a token, so a late
// answer to an earlier request is refused.
ProcessCodeIdentity identityOf(ProcessCodeIdentity::Status status, double seconds = 0) {
    ProcessCodeIdentity identity;
    identity.status = status;
    identity.seconds = seconds;
    return identity;
}

// The defaults describe a complete scan that skipped nothing and matched nothing, so a case spells
// out just what it varies. Fields without a parameter, such as folders and masked, are set on the
// returned value.
ProcessMetadata scanOf(int checked, int skipped = 0, bool limited = false, double seconds = 0,
                       std::vector<StartupPolicy> policies = {}) {
    ProcessMetadata metadata;
    metadata.checked = checked;
    metadata.skipped = skipped;
    metadata.limited = limited;
    metadata.seconds = seconds;
    metadata.policies = std::move(policies);
    return metadata;
}

TEST(ProcessUnderstandingPanel, CatalogueEntryOrPathExplanation) {
    // Taking whatever entry comes first keeps the case independent of the catalogue's wording; the
    // expected category, role and source are read from the same entry.
    const auto entry = ProcessCatalog::entries().front();
    const LiveProcess daemon =
        Proc{.name = std::string(entry.name), .executable = "/usr/libexec/" + std::string(entry.name)}.build();
    // Stops here if the process does not match its entry, since the texts checked below would then
    // be those of an uncatalogued process. The match needs a system location as well as the name,
    // hence the /usr/libexec path.
    ASSERT_TRUE(daemon.catalog());
    const auto catalogued = P::explanation(daemon);
    EXPECT_TRUE(catalogued.catalogued);
    EXPECT_EQ(catalogued.category, entry.category);
    EXPECT_EQ(catalogued.role, entry.role);
    EXPECT_EQ(catalogued.text, entry.source() + ". Name and system-location match; validate code identity separately.");
    EXPECT_TRUE(catalogued.note.empty());

    // An executable in a home folder with no catalogue entry gets the cautious text, and its note
    // names the path as the source. The catalogued case above leaves that note empty.
    const auto plain = P::explanation(Proc{.executable = "/home/me/bin/tool"}.build());
    EXPECT_FALSE(plain.catalogued);
    EXPECT_EQ(plain.text, "Ownership is not established. The executable, parent and project below are evidence to "
                          "investigate, not proof that this process is unnecessary.");
    EXPECT_EQ(plain.note, "Source: executable path and name \u00b7 not verified ownership");
}

// An application named through its app unit or Flatpak instance says so, in the source line and in the
// validation's details; a process named by its executable alone keeps the path-based texts.
TEST(ProcessUnderstandingPanel, TheSourceNamesWhatNamedTheApp) {
    using Source = LiveProcess::AppSource;
    const struct {
        std::optional<Source> source;
        std::string note;
        std::string association;
    } cases[] = {
        {std::nullopt, "Source: executable path and name \u00b7 not verified ownership",
         "App association remains path-based."},
        {Source::unit, "Source: systemd app unit and desktop entry \u00b7 not verified ownership",
         "App association comes from the process's systemd app unit."},
        {Source::flatpak, "Source: Flatpak instance record and desktop entry \u00b7 not verified ownership",
         "App association comes from the process's Flatpak instance record."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        LiveProcess::Labels labels = LiveProcess::Labels::of("/opt/demo/demo", "demo");
        // Without a source the labels stay as derived from the path, which is the first case. The
        // other two fill in the desktop entry and differ in appSource alone, so a difference
        // between their texts can come from nothing else.
        if (c.source) {
            labels.appPath = "/usr/share/applications/org.example.Demo.desktop";
            labels.appName = "Demo";
            labels.appId = "org.example.Demo";
            labels.appSource = c.source;
        }
        // The same path and name are used for all three cases, and the labels are handed over
        // ready-made, so no unit or Flatpak record has to exist on the test machine.
        const LiveProcess demo(ProcessIdentity{40, 1}, 1, getuid(), "demo", "/opt/demo/demo", "", std::nullopt, 0,
                               false, false, {}, false, std::nullopt, std::nullopt, std::nullopt, labels);
        EXPECT_EQ(P::explanation(demo).note, c.note);
        // The validation does not see the process, so the app source has to be passed in
        // separately. Called without it, as in the Linux case below, the path-based sentence is
        // used.
        const auto details =
            P::validation(identityOf(ProcessCodeIdentity::Status::unavailable), demo.appSource()).details;
        // Compares the ending alone, because the details begin with the time of the check and the
        // status text, and the association is the last sentence.
        EXPECT_TRUE(details.ends_with(c.association)) << details;
    }
}

TEST(ProcessUnderstandingPanel, AncestorOnlyForAProcessWithoutItsOwnApp) {
    // Mail and Notes get their apps from the .app bundle in their paths, while /usr/bin/helper
    // belongs to none. That gives one possible ancestor, one child with an app of its own and one
    // without.
    const LiveProcess mail = Proc{.pid = 12, .executable = "/Applications/Mail.app/Contents/MacOS/Mail"}.build();
    const LiveProcess helper = Proc{.pid = 13, .parent = 12, .executable = "/usr/bin/helper"}.build();
    const LiveProcess inside = Proc{.pid = 14, .parent = 12, .executable = "/Applications/Notes.app/Contents/MacOS/Notes"}.build();
    const auto lines = P::ancestor(helper, &mail);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->app, "Observed ancestor app: Mail");
    EXPECT_EQ(lines->note, "PID 12 \u00b7 ancestry suggests launch context, not verified ownership or a restart policy.");
    // Notes is also a child of Mail, but a process with its own app gets no ancestor lines.
    EXPECT_FALSE(P::ancestor(inside, &mail));
    EXPECT_FALSE(P::ancestor(helper, nullptr));
    // An ancestor that has no app cannot be named as an ancestor app, so the result is empty even
    // though a process was passed.
    EXPECT_FALSE(P::ancestor(helper, &helper));
}

TEST(ProcessUnderstandingPanel, LinuxValidationIsUnavailableWithItsNote) {
    // The test's own PID is sure to be running while it is inspected.
    const LiveProcess self = Proc{.pid = static_cast<std::int32_t>(getpid())}.build();
    const ProcessCodeIdentity identity = ProcessCodeIdentityReader::shared().inspect(self);
    const auto shown = P::validation(identity);
    EXPECT_EQ(shown.title, "Code identity could not be validated");
    EXPECT_EQ(shown.note, "Unavailable evidence does not establish that the code is invalid.");
    EXPECT_FALSE(shown.team);
    EXPECT_FALSE(shown.identifier);
    // The text between this start and the ending below holds the time of day and the measured
    // duration, which differ from run to run, so the two ends are compared and the middle is left
    // open.
    EXPECT_TRUE(shown.details.starts_with("Checked ")) << shown.details;
    EXPECT_TRUE(shown.details.ends_with(" ms. Linux offers no code-signature service, so no signature was checked. "
                                        "App association remains path-based."))
        << shown.details;

    // A hand-made identity reaches the developer texts, which the Linux reader above does not
    // produce. The duration of 0.0129 seconds is 12.9 ms and must read 12 ms: fractions are cut
    // off, not rounded.
    ProcessCodeIdentity developer = identityOf(ProcessCodeIdentity::Status::developer, 0.0129);
    const auto valid = P::validation(developer);
    EXPECT_EQ(valid.title, "Developer code identity validated");
    EXPECT_EQ(valid.note, "Valid code is not proof of safety or necessity.");
    // The team line appears once a team is set, so an absent one gives no value instead of a bare
    // "Team: " label.
    EXPECT_FALSE(valid.team);
    EXPECT_NE(valid.details.find(" \u00b7 12 ms. "), std::string::npos) << valid.details;
    developer.team = "ABCDE12345";
    developer.identifier = "com.example.tool";
    EXPECT_EQ(P::validation(developer).team, "Team: ABCDE12345");
    EXPECT_EQ(P::validation(developer).identifier, "com.example.tool");
}

TEST(ProcessUnderstandingPanel, EmptyStartupScanAndALimitedOne) {
    // Four files were checked and no policy matched, so the panel must say that nothing was found
    // without claiming that automatic startup is off.
    ProcessMetadata empty = scanOf(4);
    // The coverage text lists these folders in the given order, joined by commas and closed by a
    // full stop, as the check on its ending shows.
    empty.folders = {"/home/u/.config/autostart", "/etc/xdg/autostart"};
    const auto none = P::startup(empty);
    EXPECT_EQ(none.headline, "Observed running now \u00b7 no exact startup policy match");
    EXPECT_EQ(none.policiesTitle, "Matching launch files \u00b7 0 matches");
    EXPECT_EQ(none.noPolicy, "No exact executable match found in the checked launch configurations. This does not "
                             "mean automatic startup is disabled.");
    // Stops before the duration, the last part of the line; the full line is compared in the
    // limited case below.
    EXPECT_TRUE(none.checked.starts_with("Checked 4 files \u00b7 0 unavailable files or directories \u00b7 "))
        << none.checked;
    // It says what it read: autostart entries and systemd units, and in which folders.
    EXPECT_NE(none.coverage.find("Autostart entries and systemd units are read as App access reads them"),
              std::string::npos)
        << none.coverage;
    EXPECT_TRUE(none.coverage.ends_with("Folders read: /home/u/.config/autostart, /etc/xdg/autostart."))
        << none.coverage;
    // Each limit as its reader keeps it: unit files and autostart entries have caps of their own.
    EXPECT_NE(none.coverage.find("Limited to 512 files and 2,048 directory entries; links to autostart entries, links "
                                 "that leave the unit folders, systemd units over 128 KiB and autostart entries over "
                                 "64 KiB are skipped. A unit's alias is read as the unit it names; a masked unit is "
                                 "counted, never read. Folders read: "),
              std::string::npos)
        << none.coverage;

    // One policy is enough to turn the headline to "Configured" and to empty the noPolicy text.
    // The duration of 0.0421 seconds is shown as 42 ms, and the limit notice stands between the
    // unavailable count and the duration.
    const ProcessMetadata limited =
        scanOf(512, 3, true, 0.0421,
               {StartupPolicy{"/etc/systemd/system/x.service", "System service", "Starts at boot",
                              "Restarts when it exits"}});
    const auto found = P::startup(limited);
    EXPECT_EQ(found.headline, "Configured and observed running now");
    EXPECT_EQ(found.policiesTitle, "Matching launch files \u00b7 1 match");
    EXPECT_TRUE(found.noPolicy.empty());
    EXPECT_EQ(found.checked, "Checked 512 files \u00b7 3 unavailable files or directories \u00b7 scan limit reached "
                             "\u00b7 42 ms");
}

// Counts take the singular for exactly one.
TEST(ProcessUnderstandingPanel, StartupCountsInTheSingularForOne) {
    // One policy is copied as often as a case asks. Two identical copies still count as 2 matches,
    // so the title counts entries without merging duplicates.
    const StartupPolicy policy{"/etc/xdg/autostart/x.desktop", "All-user autostart entry", "Starts at login",
                               "Does not restart when it exits", "Matched by executable: the file starts this program"};
    // Masked units are named only when there are some.
    const struct {
        // These three counts choose singular or plural independently: 1 file can stand beside 3
        // unavailable ones, and zero takes the plural, as in "0 files".
        int checked, skipped, masked;
        std::size_t policies;
        std::string title, checkedLine;
    } cases[] = {
        {1, 1, 0, 1, "Matching launch files \u00b7 1 match",
         "Checked 1 file \u00b7 1 unavailable file or directory \u00b7 0 ms"},
        {2, 0, 0, 2, "Matching launch files \u00b7 2 matches",
         "Checked 2 files \u00b7 0 unavailable files or directories \u00b7 0 ms"},
        {0, 3, 0, 0, "Matching launch files \u00b7 0 matches",
         "Checked 0 files \u00b7 3 unavailable files or directories \u00b7 0 ms"},
        {3, 0, 1, 1, "Matching launch files \u00b7 1 match",
         "Checked 3 files \u00b7 0 unavailable files or directories \u00b7 1 masked unit \u00b7 0 ms"},
        {4, 1, 2, 0, "Matching launch files \u00b7 0 matches",
         "Checked 4 files \u00b7 1 unavailable file or directory \u00b7 2 masked units \u00b7 0 ms"},
    };
    for (const auto& c : cases) {
        ProcessMetadata scan = scanOf(c.checked, c.skipped, false, 0, std::vector<StartupPolicy>(c.policies, policy));
        // Set after scanOf, which has no parameter for it. With 0 the masked part is left out of
        // the line; with 1 it reads "1 masked unit", placed before the duration.
        scan.masked = c.masked;
        const auto shown = P::startup(scan);
        EXPECT_EQ(shown.policiesTitle, c.title);
        EXPECT_EQ(shown.checked, c.checkedLine);
    }
}

TEST(ProcessUnderstandingState, ButtonSequencesAndSupersededValidation) {
    // A fresh state has no result and nothing running, so both buttons show their first wording.
    // The startup button also needs to know whether a result exists, because that decides between
    // "Inspect" and "Recheck".
    ProcessUnderstandingState state;
    EXPECT_EQ(P::startupButton(state.inspecting(), state.metadata().has_value()), "Inspect startup metadata");
    EXPECT_EQ(P::validationButton(state.validating()), "Validate running code");

    state.beginInspection();
    EXPECT_EQ(P::startupButton(state.inspecting(), state.metadata().has_value()), "Inspecting\u2026");
    state.finishInspection(scanOf(1));
    EXPECT_EQ(P::startupButton(state.inspecting(), state.metadata().has_value()), "Recheck metadata");
    // A recheck keeps the earlier result until it completes.
    state.beginInspection();
    // Guards the access below: if beginning a recheck cleared the old result, reading it would be
    // undefined.
    ASSERT_TRUE(state.metadata());
    EXPECT_EQ(state.metadata()->checked, 1);
    // A running inspection wins over an existing result, so the button does not offer a recheck
    // while one is under way.
    EXPECT_EQ(P::startupButton(state.inspecting(), true), "Inspecting\u2026");
    state.finishInspection(scanOf(2));
    EXPECT_EQ(state.metadata()->checked, 2);

    const auto first = state.requestValidation();
    EXPECT_EQ(P::validationButton(state.validating()), "Validating\u2026");
    // Asking again while the first request is open replaces it, so from here the first token is
    // stale.
    const auto second = state.requestValidation();
    // The stale answer must change nothing: no identity is stored and the validating flag stays
    // set, because the second request is still awaited. Otherwise the result of an outdated check
    // could be shown as the current one.
    EXPECT_FALSE(state.finishValidation(first, identityOf(ProcessCodeIdentity::Status::apple)));
    EXPECT_FALSE(state.identity());
    EXPECT_TRUE(state.validating());
    // A default identity has the status unavailable. It still counts as an answer: it is stored
    // and ends the validation.
    EXPECT_TRUE(state.finishValidation(second, ProcessCodeIdentity{}));
    EXPECT_EQ(state.identity()->status, ProcessCodeIdentity::Status::unavailable);
    EXPECT_FALSE(state.validating());
    // With no request open, token 0 is refused too, so it cannot pass for a pending request.
    EXPECT_FALSE(state.finishValidation(0, ProcessCodeIdentity{}));
}

} // namespace
} // namespace pv
