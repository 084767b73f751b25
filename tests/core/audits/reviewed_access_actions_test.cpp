/*
 * Tests the two actions that change something after a review: moving a launch file to the Trash
 * and forgetting a stored permission decision. In both, a candidate is built from what was
 * reviewed and is checked again when it is acted on, so a file or app that changed in between is
 * refused. The Trash and the permission store are in-memory doubles that record their calls, which
 * lets the tests show that a refusal never reached them. The files themselves are real, in a
 * temporary folder that each fixture fills anew. Refusals are compared by error code, and message
 * texts only where their wording matters.
 */
#include "audits/reviewed_access_actions.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
using Code = ReviewedAccessActionError::Code;

// Runs the action and turns a ReviewedAccessActionError into its code; nullopt means that nothing
// was thrown. An exception of another type is not caught here, so it fails the test instead of
// passing for a refusal.
std::optional<Code> refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const ReviewedAccessActionError& e) {
        return e.code();
    }
    return std::nullopt;
}

// Notes each path before it answers, so an empty list proves that the Trash was never asked.
// Nothing is moved on disk, and an answer without a value plays a failed move.
struct RecordingTrash : Trash {
    std::optional<std::string> answer = "/trash/files/x.desktop";
    std::vector<std::string> moved;
    std::optional<std::string> moveToTrash(const std::string& path) override {
        moved.push_back(path);
        return answer;
    }
};

StartupAuditItem itemAt(const std::string& source) {
    StartupAuditItem item;
    item.id = item.source = source;
    item.label = "x";
    return item;
}

// A config home with one autostart entry and one user unit.
struct LaunchAgentsHome : test::TempFolder {
    // The members are initialised in this order, and the two folders below are built from this
    // one, so it has to stay first.
    fs::path config = path() / "config";
    fs::path agents = config / "autostart";
    fs::path units = config / "systemd/user";
    LaunchAgentsHome() {
        write("config/autostart/x.desktop", "[Desktop Entry]\n");
        write("config/systemd/user/y.service", "[Service]\n");
    }
    // Builds a candidate and drops it at once, so only the checks made at construction can refuse
    // here; no Trash is involved.
    std::optional<Code> candidateRefusal(const std::string& source) const {
        return refusal([&] { LaunchFileTrashCandidate(itemAt(source), config.string()); });
    }
};

// The expected codes fall into two groups. A path in the wrong folder, with the wrong extension
// for its folder or spelled differently is unsupportedFile; a path of the right form with no plain
// file behind it, or one reached through a linked folder, is fileChanged.
TEST(LaunchFileTrashCandidate, TakesOnlyAnOwnedRegularFileDirectlyInTheUsersOwnFolders) {
    struct Case {
        const char* name;
        std::function<std::string(LaunchAgentsHome&)> prepare; // returns the source to review
        std::optional<Code> expected;
    };
    const std::vector<Case> cases{
        {"an autostart entry", [](auto& h) { return (h.agents / "x.desktop").string(); }, std::nullopt},
        {"a user unit", [](auto& h) { return (h.units / "y.service").string(); }, std::nullopt},
        {"a user timer", [](auto& h) { return h.write("config/systemd/user/y.timer", "[Timer]\n").string(); },
         std::nullopt},
        {"every user's folder", [](auto& h) { return h.write("etc/xdg/autostart/x.desktop", "x").string(); },
         Code::unsupportedFile},
        {"a unit in the autostart folder", [](auto& h) { return h.write("config/autostart/z.service", "x").string(); },
         Code::unsupportedFile},
        {"an entry in the units folder", [](auto& h) { return h.write("config/systemd/user/z.desktop", "x").string(); },
         Code::unsupportedFile},
        {"a wants link folder",
         [](auto& h) { return h.write("config/systemd/user/default.target.wants/y.service", "x").string(); },
         Code::unsupportedFile},
        {"a doubled separator", [](auto& h) { return h.agents.string() + "//x.desktop"; }, Code::unsupportedFile},
        {"capital extension", [](auto& h) { return h.write("config/autostart/y.DESKTOP", "x").string(); },
         Code::unsupportedFile},
        {"no extension", [](auto& h) { return h.write("config/autostart/desktop", "x").string(); },
         Code::unsupportedFile},
        {"a missing file", [](auto& h) { return (h.agents / "gone.desktop").string(); }, Code::fileChanged},
        {"a linked file",
         [](auto& h) {
             // The target is relative to the link's own folder, so the link leads to the valid
             // x.desktop. It is refused for being a link, not for dangling.
             fs::create_symlink("x.desktop", h.agents / "link.desktop");
             return (h.agents / "link.desktop").string();
         },
         Code::fileChanged},
        {"a fifo",
         [](auto& h) {
             // A fifo has a fitting name, folder and owner, so only its file type can give it
             // away. An ordinary blocking open for reading would wait for a writer and hang the
             // test.
             mkfifo((h.agents / "fifo.desktop").c_str(), 0600);
             return (h.agents / "fifo.desktop").string();
         },
         Code::fileChanged},
        {"a linked folder",
         [](auto& h) {
             // The folder is moved away and a link put in its place, so the path still leads to
             // the same regular file. Looking at the last path component alone would not notice;
             // the folder has to be checked too.
             fs::rename(h.agents, h.path() / "real");
             fs::create_symlink(h.path() / "real", h.agents);
             return (h.agents / "x.desktop").string();
         },
         Code::fileChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a home of its own, because the cases add files and one of them replaces
        // the autostart folder with a link.
        LaunchAgentsHome h;
        const std::string source = c.prepare(h);
        EXPECT_EQ(h.candidateRefusal(source), c.expected);
    }
    EXPECT_STREQ(ReviewedAccessActionError(Code::unsupportedFile).what(),
                 "Only a single file in your own autostart or systemd user folder can be moved to Trash here.");
}

TEST(LaunchFileTrashCandidate, RefusesAFileOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    LaunchAgentsHome h;
    // Without a successful chown the file would still belong to the user running the test, and the
    // refusal below would have nothing to detect.
    ASSERT_EQ(chown((h.agents / "x.desktop").c_str(), 65534, 65534), 0);
    EXPECT_EQ(h.candidateRefusal((h.agents / "x.desktop").string()), Code::fileChanged);
}

TEST(LaunchFileTrashCandidate, MovesOnlyTheFileAsItWasReviewed) {
    LaunchAgentsHome h;
    const std::string source = (h.agents / "x.desktop").string();
    RecordingTrash trash;
    {
        const LaunchFileTrashCandidate candidate(itemAt(source), h.config.string());
        struct stat status {};
        // lstat describes the path itself and does not follow a link, so the inode compared is
        // that of the reviewed entry.
        ASSERT_EQ(lstat(source.c_str(), &status), 0);
        EXPECT_EQ(candidate.inode, status.st_ino);
        // "[Desktop Entry]" is 15 characters, and its newline makes 16. The edit below adds the 12
        // bytes of "Hidden=true" and its newline, so the file then has 28.
        EXPECT_EQ(candidate.size, 16);
        // Edited after the review: refused, left in place, the Trash never asked.
        h.write("config/autostart/x.desktop", "[Desktop Entry]\nHidden=true\n");
        EXPECT_EQ(refusal([&] { candidate.moveToTrash(trash); }), Code::fileChanged);
        EXPECT_TRUE(fs::exists(source));
        EXPECT_TRUE(trash.moved.empty());
    }
    // A new review takes the edited file as its reference, so the same content that was refused
    // above is now accepted.
    const LaunchFileTrashCandidate candidate(itemAt(source), h.config.string());
    EXPECT_EQ(candidate.moveToTrash(trash), "/trash/files/x.desktop");
    EXPECT_EQ(trash.moved, (std::vector<std::string>{source}));
    // The recording Trash left the file where it was, so the same candidate still matches it. The
    // second attempt therefore gets as far as the Trash and fails there, with trashFailed and not
    // fileChanged.
    trash.answer.reset();
    try {
        candidate.moveToTrash(trash);
        ADD_FAILURE();
    } catch (const ReviewedAccessActionError& e) {
        EXPECT_EQ(e.code(), Code::trashFailed);
        EXPECT_STREQ(e.what(), "The launch file could not be moved to Trash.");
    }
}

AppAccessAuditItem appWith(std::optional<std::string> bundleID, std::string path = "/usr/share/applications/a.desktop") {
    AppAccessAuditItem app;
    app.name = "A";
    app.path = std::move(path);
    app.bundleID = std::move(bundleID);
    return app;
}

TEST(PermissionResetCandidate, NeedsAPlainIdentifierAndAnAreaTheStoreKeeps) {
    // Two characters and 253 more make 255, the longest identifier accepted; the row that appends
    // one more "b" has 256 and is refused.
    const std::string longest = "a." + std::string(253, 'b');
    // Each row holds the identifier, the area and whether a candidate is made. A refused row pairs
    // a bad identifier with a good area or the reverse, so each refusal has a single cause.
    const std::vector<std::tuple<std::optional<std::string>, std::string, bool>> cases{
        {"com.example.a", "Camera", true},
        {std::nullopt, "Camera", false},
        {"com.example.a", "Location", true},
        {"com.example.a", "Background", true},
        {"com.example.a", "Notifications", true},
        // The login list is the autostart folder, which the store does not keep.
        {"com.example.a", "Login Items", false},
        {"com.example.a", "Files and Folders", false},
        {"com.example.a", "Accessibility", false},
        {"com.example_a", "Camera", false},
        {"com.example a", "Camera", false},
        {"com.exämple.a", "Camera", false},
        {"comexample", "Camera", false},
        {longest, "Camera", true},
        {longest + "b", "Camera", false},
        {"A-1.b-2", "Screen Recording", true},
    };
    for (const auto& [id, area, allowed] : cases) {
        SCOPED_TRACE(id.value_or("(none)") + " / " + area);
        EXPECT_EQ(PermissionResetCandidate::make(appWith(id), area).has_value(), allowed);
    }
    // Only the app and the area are passed in; the store's table and entry, here "devices" and
    // "microphone", are worked out from the area.
    const auto candidate = PermissionResetCandidate::make(appWith("com.example.a"), "Microphone");
    ASSERT_TRUE(candidate);
    EXPECT_EQ(*candidate, (PermissionResetCandidate{"/usr/share/applications/a.desktop", "A", "com.example.a",
                                                    "Microphone", "devices", "microphone"}));
    // The path and the area together form the id, so two areas of one app stay distinct.
    EXPECT_EQ(candidate->id(), "/usr/share/applications/a.desktop|Microphone");
}

// A permission store in memory that records what it was asked and can fail as the real one does.
struct MemoryStore : PermissionStore {
    // Keyed by table and entry id; each value maps an app's identifier to its stored permission
    // strings.
    std::map<std::pair<std::string, std::string>, Entry> tables;
    std::optional<std::string> failure;
    std::vector<std::string> deleted;

    // Filled before a lookup sleeps or fails, so its size is the number of lookups attempted.
    std::vector<std::chrono::milliseconds> timeouts;
    bool slow = false; // answers each lookup only when its whole timeout has passed

    Expected<Entry, std::string> lookup(std::string_view table, std::string_view id,
                                        std::chrono::milliseconds timeout) override {
        timeouts.push_back(timeout);
        // The lookup still succeeds after this sleep, so the resetter itself has to notice that
        // the time is used up.
        if (slow) std::this_thread::sleep_for(timeout);
        if (failure) return Unexpected(*failure);
        const auto it = tables.find({std::string(table), std::string(id)});
        // An entry that was never stored is an empty answer, not an error.
        return it == tables.end() ? Entry{} : it->second;
    }
    Expected<void, std::string> deletePermission(std::string_view table, std::string_view id,
                                                      std::string_view app) override {
        if (failure) return Unexpected(*failure);
        deleted.push_back(std::string(table) + "/" + std::string(id) + "/" + std::string(app));
        // Indexing creates an empty entry if there was none, and erasing an absent app does
        // nothing, so forgetting a decision that was never stored succeeds.
        tables[{std::string(table), std::string(id)}].erase(std::string(app));
        return {};
    }
};

// A Flatpak app's exported entry and a plain app's entry.
struct ResetFixture : test::TempFolder {
    // Shared with the resetter, so a test can change the tables or set a failure after the
    // resetter is built. It is declared first because the resetter is initialised from it.
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    PermissionDecisionResetter resetter{store};
    std::string flat = write("exports/org.example.Flat.desktop",
                             "[Desktop Entry]\nType=Application\nName=Flat\nX-Flatpak=org.example.Flat\n").string();
    std::string plain = write("apps/org.example.Plain.desktop", "[Desktop Entry]\nType=Application\nName=P\n").string();

    // The result is dereferenced unchecked, so callers must pass an identifier and an area that
    // make accepts.
    PermissionResetCandidate candidate(const std::string& path, const std::string& id, const std::string& area) {
        return *PermissionResetCandidate::make(appWith(id, path), area);
    }
};

TEST(PermissionDecisionResetter, ReadsEveryAppsStoredDecisionsByArea) {
    ResetFixture f;
    f.store->tables[{"devices", "camera"}] = {{"org.example.Flat", {"yes"}}, {"org.example.Other", {"no"}}};
    f.store->tables[{"background", "background"}] = {{"org.example.Flat", {"yes"}}};
    f.store->tables[{"notifications", "notification"}] = {{"org.example.Flat", {"no"}}};
    const auto decisions = f.resetter.storedDecisions();
    ASSERT_TRUE(decisions);
    EXPECT_EQ(decisions->at("org.example.Flat").at("Camera"), (std::vector<std::string>{"yes"}));
    EXPECT_EQ(decisions->at("org.example.Flat").at("Background"), (std::vector<std::string>{"yes"}));
    EXPECT_EQ(decisions->at("org.example.Flat").at("Notifications"), (std::vector<std::string>{"no"}));
    // Every table of the store was asked within the reading's deadline.
    EXPECT_EQ(f.store->timeouts.size(), 6u);
    for (const auto timeout : f.store->timeouts)
        EXPECT_LE(timeout, PermissionDecisionResetter::readingDeadline);
    // The other app was stored under the camera entry alone, so it has one area; areas without a
    // decision are not listed as empty.
    EXPECT_EQ(decisions->at("org.example.Other").size(), 1u);
    f.store->failure = "The name org.freedesktop.impl.portal.PermissionStore was not provided by any .service files";
    EXPECT_EQ(f.resetter.storedDecisions().error(), *f.store->failure);
}

TEST(PermissionDecisionResetter, OneDeadlineHoldsForTheWholeReading) {
    // A store that answers only when each call's time is up: the first lookup takes the whole deadline, so
    // no other is asked and the reading says the store did not answer in time.
    ResetFixture f;
    f.store->slow = true;
    const auto decisions = f.resetter.storedDecisions(std::chrono::milliseconds(50));
    ASSERT_FALSE(decisions);
    EXPECT_EQ(decisions.error(), "no answer in time");
    ASSERT_EQ(f.store->timeouts.size(), 1u);
    // An upper bound and not an equality, since part of the 50 ms may have passed before the store
    // is asked.
    EXPECT_LE(f.store->timeouts[0], std::chrono::milliseconds(50));
}

TEST(PermissionDecisionResetter, ForgetsTheReviewedDecisionAndRefusesAChangedApp) {
    ResetFixture f;
    f.store->tables[{"devices", "camera"}] = {{"org.example.Flat", {"yes"}}};
    f.resetter.reset(f.candidate(f.flat, "org.example.Flat", "Camera"));
    EXPECT_EQ(f.store->deleted, (std::vector<std::string>{"devices/camera/org.example.Flat"}));
    // The camera entry still exists in the store but holds no app, and an entry like that adds
    // nothing to the result.
    EXPECT_TRUE(f.resetter.storedDecisions()->empty());
    // A plain app is known by its desktop id.
    f.resetter.reset(f.candidate(f.plain, "org.example.Plain", "Location"));
    EXPECT_EQ(f.store->deleted.back(), "location/location/org.example.Plain");

    // A candidate whose store entry is not its area's, an entry that now names another app, one that
    // became a fifo or is gone: refused, the store untouched.
    auto forged = f.candidate(f.flat, "org.example.Flat", "Camera");
    // The table "devices" and the entry "microphone" are a valid pair, but they belong to another
    // area than the candidate's Camera. Without this check a review of one permission could delete
    // another.
    forged.entry = "microphone";
    EXPECT_EQ(refusal([&] { f.resetter.reset(forged); }), Code::unsupportedPermission);
    // The candidate below still claims org.example.Flat while its file now names
    // org.example.Other, so the file has to be read again at reset time.
    f.write("exports/org.example.Flat.desktop", "[Desktop Entry]\nType=Application\nX-Flatpak=org.example.Other\n");
    EXPECT_EQ(refusal([&] { f.resetter.reset(f.candidate(f.flat, "org.example.Flat", "Camera")); }), Code::appChanged);
    fs::remove(f.plain);
    // mkfifo fails if the path exists, hence the removal first.
    mkfifo(f.plain.c_str(), 0600);
    EXPECT_EQ(refusal([&] { f.resetter.reset(f.candidate(f.plain, "org.example.Plain", "Camera")); }),
              Code::appChanged);
    // Still the two deletions made before the refusals: camera for the Flatpak app and location
    // for the plain one.
    EXPECT_EQ(f.store->deleted.size(), 2u);
}

TEST(PermissionDecisionResetter, AStoreFailureReachesTheUserInTheStoresWords) {
    ResetFixture f;
    f.store->failure = "No entry for camera";
    try {
        f.resetter.reset(f.candidate(f.flat, "org.example.Flat", "Camera"));
        ADD_FAILURE();
    } catch (const ReviewedAccessActionError&) {
        // Handlers are tried in order, so this one stands first: a ReviewedAccessActionError must
        // end up here even if it also counts as a std::runtime_error.
        ADD_FAILURE() << "the store's own text was expected";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No entry for camera");
    }
    f.store->failure = "";
    EXPECT_EQ(refusal([&] { f.resetter.reset(f.candidate(f.flat, "org.example.Flat", "Camera")); }), Code::resetFailed);
}

} // namespace
} // namespace pv
