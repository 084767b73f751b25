#include "audits/reviewed_access_actions.hpp"

#include "plist_files.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

std::optional<Code> refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const ReviewedAccessActionError& e) {
        return e.code();
    }
    return std::nullopt;
}

struct RecordingTrash : Trash {
    std::optional<std::string> answer = "/trash/files/x.plist";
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

struct LaunchAgentsHome : test::TempFolder {
    fs::path home = path() / "home";
    fs::path agents = home / "Library/LaunchAgents";
    LaunchAgentsHome() { write("home/Library/LaunchAgents/x.plist", "<plist/>"); }
    std::optional<Code> candidateRefusal(const std::string& source) const {
        return refusal([&] { LaunchFileTrashCandidate(itemAt(source), home.string()); });
    }
};

TEST(LaunchFileTrashCandidate, TakesOnlyAnOwnedRegularFileDirectlyInTheUsersLaunchAgents) {
    struct Case {
        const char* name;
        std::function<std::string(LaunchAgentsHome&)> prepare; // returns the source to review
        std::optional<Code> expected;
    };
    const std::vector<Case> cases{
        {"the file", [](auto& h) { return (h.agents / "x.plist").string(); }, std::nullopt},
        {"another folder", [](auto& h) { return h.write("Library/LaunchAgents/x.plist", "<plist/>").string(); },
         Code::unsupportedFile},
        {"a subfolder", [](auto& h) { return h.write("home/Library/LaunchAgents/sub/x.plist", "<plist/>").string(); },
         Code::unsupportedFile},
        {"a doubled separator", [](auto& h) { return h.agents.string() + "//x.plist"; }, Code::unsupportedFile},
        {"capital extension", [](auto& h) { return h.write("home/Library/LaunchAgents/y.PLIST", "x").string(); },
         Code::unsupportedFile},
        {"no extension", [](auto& h) { return h.write("home/Library/LaunchAgents/plist", "x").string(); },
         Code::unsupportedFile},
        {"a missing file", [](auto& h) { return (h.agents / "gone.plist").string(); }, Code::fileChanged},
        {"a linked file",
         [](auto& h) {
             fs::create_symlink("x.plist", h.agents / "link.plist");
             return (h.agents / "link.plist").string();
         },
         Code::fileChanged},
        {"a folder named like a list",
         [](auto& h) {
             fs::create_directories(h.agents / "dir.plist");
             return (h.agents / "dir.plist").string();
         },
         Code::fileChanged},
        {"a linked folder",
         [](auto& h) {
             fs::rename(h.agents, h.path() / "real");
             fs::create_symlink(h.path() / "real", h.agents);
             return (h.agents / "x.plist").string();
         },
         Code::fileChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchAgentsHome h;
        const std::string source = c.prepare(h);
        EXPECT_EQ(h.candidateRefusal(source), c.expected);
    }
}

TEST(LaunchFileTrashCandidate, RefusesAFileOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    LaunchAgentsHome h;
    ASSERT_EQ(chown((h.agents / "x.plist").c_str(), 65534, 65534), 0);
    EXPECT_EQ(h.candidateRefusal((h.agents / "x.plist").string()), Code::fileChanged);
}

TEST(LaunchFileTrashCandidate, MovesOnlyTheFileAsItWasReviewed) {
    LaunchAgentsHome h;
    const std::string source = (h.agents / "x.plist").string();
    RecordingTrash trash;
    {
        const LaunchFileTrashCandidate candidate(itemAt(source), h.home.string());
        struct stat status {};
        ASSERT_EQ(lstat(source.c_str(), &status), 0);
        EXPECT_EQ(candidate.inode, status.st_ino);
        EXPECT_EQ(candidate.size, 8);
        // Edited after the review: refused, left in place, the Trash never asked.
        h.write("home/Library/LaunchAgents/x.plist", "<plist></plist>");
        EXPECT_EQ(refusal([&] { candidate.moveToTrash(trash); }), Code::fileChanged);
        EXPECT_TRUE(fs::exists(source));
        EXPECT_TRUE(trash.moved.empty());
    }
    const LaunchFileTrashCandidate candidate(itemAt(source), h.home.string());
    EXPECT_EQ(candidate.moveToTrash(trash), "/trash/files/x.plist");
    EXPECT_EQ(trash.moved, (std::vector<std::string>{source}));
    trash.answer.reset();
    try {
        candidate.moveToTrash(trash);
        ADD_FAILURE();
    } catch (const ReviewedAccessActionError& e) {
        EXPECT_EQ(e.code(), Code::trashFailed);
        EXPECT_STREQ(e.what(), "The launch file could not be moved to Trash.");
    }
}

AppAccessAuditItem appWith(std::optional<std::string> bundleID, std::string path = "/Applications/A.app") {
    AppAccessAuditItem app;
    app.name = "A";
    app.path = std::move(path);
    app.bundleID = std::move(bundleID);
    return app;
}

TEST(PermissionResetCandidate, NeedsAPlainBundleIdentifierAndAnAreaWithAService) {
    const std::string longest = "a." + std::string(253, 'b');
    const std::vector<std::tuple<std::optional<std::string>, std::string, bool>> cases{
        {"com.example.a", "Camera", true},
        {std::nullopt, "Camera", false},
        {"com.example.a", "Location", false},
        {"com.example.a", "Files and Folders", false},
        {"com.example.a", "Login Items", false},
        {"com.example_a", "Camera", false},
        {"com.example a", "Camera", false},
        {"com.exämple.a", "Camera", false},
        {"comexample", "Camera", false},
        {longest, "Camera", true},
        {longest + "b", "Camera", false},
        {"A-1.b-2", "Bluetooth", true},
    };
    for (const auto& [id, area, allowed] : cases) {
        SCOPED_TRACE(id.value_or("(none)") + " / " + area);
        EXPECT_EQ(PermissionResetCandidate::make(appWith(id), area).has_value(), allowed);
    }
    const auto candidate = PermissionResetCandidate::make(appWith("com.example.a"), "Automation");
    ASSERT_TRUE(candidate);
    EXPECT_EQ(*candidate, (PermissionResetCandidate{"/Applications/A.app", "A", "com.example.a", "Automation",
                                                    "AppleEvents"}));
    EXPECT_EQ(candidate->id(), "/Applications/A.app|Automation");
}

// A bundle whose information list names an identifier, and a privacy tool that succeeds only when it is
// called with exactly the expected arguments and its outputs on the null device.
struct ResetFixture : test::TempFolder {
    std::string app = (path() / "A.app").string();
    std::string tool = (path() / "tool").string();

    ResetFixture() {
        info(test::stringEntry("CFBundleIdentifier", "com.example.a"));
        write("tool", "#!/bin/sh\n"
                      "[ $# -eq 3 ] && [ \"$1\" = reset ] && [ \"$2\" = Camera ] && [ \"$3\" = com.example.a ] &&\n"
                      "[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] && [ \"$(readlink /proc/$$/fd/2)\" = /dev/null ]"
                      " || exit 1\nexit 0\n");
        fs::permissions(tool, fs::perms::owner_all);
    }
    void info(const std::string& entries) const {
        test::writePlist(*this, "A.app/Contents/Info.plist", "<dict>" + entries + "</dict>");
    }
    PermissionResetCandidate candidate(const std::string& area = "Camera") const {
        return *PermissionResetCandidate::make(appWith("com.example.a", app), area);
    }
};

TEST(PermissionDecisionResetter, RunsTheToolWithTheReviewedArguments) {
    const ResetFixture f;
    PermissionDecisionResetter resetter(f.tool);
    EXPECT_NO_THROW(resetter.reset(f.candidate()));
    // The stub refuses any other service: a non-zero exit is a failed reset.
    try {
        resetter.reset(f.candidate("Microphone"));
        ADD_FAILURE();
    } catch (const ReviewedAccessActionError& e) {
        EXPECT_EQ(e.code(), Code::resetFailed);
        EXPECT_STREQ(e.what(), "Linux did not reset this app's permission decision. Check the exact entry in Settings.");
    }
}

TEST(PermissionDecisionResetter, RefusesAnAreaWithoutItsServiceAndAChangedBundle) {
    PermissionResetCandidate forged = ResetFixture().candidate();
    const auto changed = [](const std::function<void(ResetFixture&)>& change) {
        ResetFixture f;
        change(f);
        return refusal([&] { PermissionDecisionResetter(f.tool).reset(f.candidate()); });
    };
    EXPECT_EQ(changed([](auto& f) { f.info(test::stringEntry("CFBundleIdentifier", "com.example.other")); }),
              Code::appChanged);
    EXPECT_EQ(changed([](auto& f) { f.info(test::stringEntry("CFBundleName", "A")); }), Code::appChanged);
    EXPECT_EQ(changed([](auto& f) {
                  f.info(test::stringEntry("CFBundleIdentifier", "com.example.a") +
                         test::stringEntry("Padding", std::string(1'048'576, 'x')));
              }),
              Code::appChanged);
    EXPECT_EQ(changed([](auto& f) {
                  fs::rename(f.app + "/Contents/Info.plist", f.path() / "Info.plist");
                  fs::create_symlink(f.path() / "Info.plist", f.app + "/Contents/Info.plist");
              }),
              Code::appChanged);
    EXPECT_EQ(changed([](auto&) {}), std::nullopt);

    ResetFixture f;
    forged = f.candidate();
    forged.service = "ScreenCapture";
    EXPECT_EQ(refusal([&] { PermissionDecisionResetter(f.tool).reset(forged); }), Code::unsupportedPermission);
    forged.area = "Location";
    EXPECT_EQ(refusal([&] { PermissionDecisionResetter(f.tool).reset(forged); }), Code::unsupportedPermission);
}

TEST(PermissionDecisionResetter, AToolThatCannotStartFailsWithItsLaunchError) {
    const ResetFixture f;
    for (const std::string& tool : {f.path().string() + "/missing", std::string(PermissionDecisionResetter::defaultTool)}) {
        if (tool == PermissionDecisionResetter::defaultTool && fs::exists(tool)) continue;
        SCOPED_TRACE(tool);
        try {
            PermissionDecisionResetter(tool).reset(f.candidate());
            ADD_FAILURE();
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
            EXPECT_NE(std::string(e.what()).find(tool), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
        }
    }
}

} // namespace
} // namespace pv
