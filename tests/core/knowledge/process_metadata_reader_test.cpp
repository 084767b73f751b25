/*
 * Checks how the launchd settings that concern one executable are found on disk. `inspect` goes
 * through the folders that `folders` lists for an executable path and returns a policy for each
 * property list naming it, with counts of the files tried and those it could not use. `limited`
 * tells a scan that was cut short from a complete one. Most scans run on a temporary tree whose
 * `home` and `root` take the place of the real folders; `readRegularFile` is tested separately for
 * the paths it accepts.
 */
#include "common/user_folders.hpp"
#include "knowledge/process_metadata_reader.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
using P = StartupPolicy;

constexpr const char* worker = "/opt/pulsevorix-fixture/bin/worker";

// An XML property list naming `program`, padded with a comment to exactly `size` bytes.
std::string paddedPlist(const std::string& program, std::size_t size) {
    // The padding is a comment after the root element, so the size grows while the parsed content
    // stays the same. `size` must cover head and tail: otherwise the unsigned subtraction wraps
    // and the string constructor throws. For the worker path they take 187 bytes, so the smallest
    // size used here, 200, fits.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>Program</key><string>" +
                             program + "</string><key>RunAtLoad</key><false/></dict></plist>\n<!--";
    const std::string tail = "-->\n";
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
}

// The fixture folders copied into a temporary tree, plus the entries git cannot hold well: links, a FIFO,
// files at and over the size limit, and a folder named like a property list.
struct LaunchdTree : test::TempFolder {
    // Members are initialized in declaration order, after the base class has set up the folder, so
    // `home` must stay ahead of `agents`, which is built from it.
    fs::path home = path() / "home";
    fs::path system = path() / "root";
    fs::path agents = home / "Library/LaunchAgents";
    std::string bundledWorker = (path() / "Applications/Worker.app/Contents/MacOS/Worker").string();

    LaunchdTree() {
        fs::copy(fs::path(PV_FIXTURES_DIR) / "knowledge/launchd", path(), fs::copy_options::recursive);
        // The link points to a valid list in the same folder, so the link alone can be the reason
        // for refusing it.
        fs::create_symlink("com.example.worker.plist", agents / "link.plist");
        // A plain blocking open of a FIFO without a writer waits until one appears, so the scan
        // must turn this entry down without waiting.
        if (mkfifo((agents / "fifo.plist").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        // One byte over the limit here, exactly at it (128 KiB) in the next file. Both name the
        // worker, so reading the larger one by mistake would show up as an extra policy.
        write("home/Library/LaunchAgents/oversized.plist", paddedPlist(worker, 131073));
        write("home/Library/LaunchAgents/exact.plist", paddedPlist(worker, 131072));
        // Writing a file below it turns `folder.plist` into a directory with a matching extension.
        write("home/Library/LaunchAgents/folder.plist/inner.plist", paddedPlist(worker, 200));
        // A launchd folder that is itself a link: whatever lies behind it is reached through a link.
        fs::create_symlink("../../Library/LaunchAgents", system / "System/Library/LaunchAgents");
    }

    ProcessMetadataReader reader() const { return ProcessMetadataReader({home.string(), system.string()}); }
};

// The file system promises no order within a folder, so tests sort by path, which differs for each
// expected policy.
std::vector<P> sortedBySource(std::vector<P> policies) {
    std::sort(policies.begin(), policies.end(), [](const P& a, const P& b) { return a.source < b.source; });
    return policies;
}

TEST(ProcessMetadataReader, ReadsOnlyTheValidPropertyListsThatNameTheExecutable) {
    LaunchdTree tree;
    const auto started = Date::now();
    const auto result = tree.reader().inspect(worker);

    const auto s = [&](const fs::path& p) { return p.string(); };
    const std::vector<P> expected = sortedBySource({
        {s(tree.agents / "com.example.worker.plist"), "User login-session agent",
         std::string(P::launchRunAtLoad), std::string(P::keepAliveAlways)},
        {s(tree.agents / "exact.plist"), "User login-session agent", std::string(P::launchOnDemand),
         std::string(P::keepAliveNone)},
        {s(tree.system / "Library/LaunchAgents/com.example.worker-args.plist"), "Login-session agent",
         std::string(P::launchOnDemand), std::string(P::keepAliveConditional)},
        {s(tree.system / "Library/LaunchDaemons/com.example.worker-daemon.plist"), "System daemon",
         std::string(P::launchRunAtLoad), std::string(P::keepAliveNone)},
        {s(tree.system / "System/Library/LaunchDaemons/com.example.system.plist"), "macOS system daemon",
         std::string(P::launchOnDemand), std::string(P::keepAliveNone)},
    });
    EXPECT_EQ(sortedBySource(result.policies), expected);

    // Scan order follows the folders: the user's agents, then the system's agents and daemons.
    std::vector<std::string> contexts;
    // Both user agents have the same context, so this pins the order of the folders without
    // depending on the order of files within one.
    for (const auto& p : result.policies)
        contexts.push_back(p.context);
    EXPECT_EQ(contexts,
              (std::vector<std::string>{"User login-session agent", "User login-session agent",
                                        "Login-session agent", "System daemon", "macOS system daemon"}));

    // Read attempts: 10 in the user's folder (not the upper-case .PLIST, not the file without extension),
    // 1 + 3 in the system folders, 1 behind the linked folder, 1 in the macOS daemons.
    EXPECT_EQ(result.checked, 16);
    // Unreadable or unparsable: empty, truncated, array root, leaf link, FIFO, oversized, folder; the corrupt
    // binary; the file behind the linked folder.
    EXPECT_EQ(result.skipped, 9);
    EXPECT_FALSE(result.limited);
    EXPECT_GE(result.date, started);
    EXPECT_GE(result.seconds, 0.0);
    EXPECT_LT(result.seconds, 5.0);
}

TEST(ProcessMetadataReader, LooksInTheApplicationBundleFirst) {
    LaunchdTree tree;
    const auto result = tree.reader().inspect(tree.bundledWorker);
    const auto bundle = tree.path() / "Applications/Worker.app/Contents/Library";
    const std::vector<P> expected = {
        {(bundle / "LaunchAgents/com.example.bundled.plist").string(), "App-bundled agent",
         std::string(P::launchRunAtLoad), std::string(P::keepAliveConditional)},
        {(bundle / "LaunchDaemons/com.example.bundled-daemon.plist").string(), "App-bundled daemon",
         std::string(P::launchOnDemand), std::string(P::keepAliveAlways)},
    };
    // Compared unsorted, because each bundle folder yields one policy and the folder order fixes
    // the result.
    EXPECT_EQ(result.policies, expected);
    // The standard folders are scanned as well, so the bundle's five files add to the 16. Two of
    // them match, and the unchanged skipped count shows that the other three are readable but give
    // no policy.
    EXPECT_EQ(result.checked, 16 + 5);
    EXPECT_EQ(result.skipped, 9);
}

TEST(ProcessMetadataReader, ScansTheBundleFoldersOnlyForAnExecutableInABundle) {
    const ProcessMetadataReader::Roots roots{"/home/someone", "/"};
    const auto inBundle = ProcessMetadataReader::folders("/Applications/Mail.app/Contents/MacOS/Mail", roots);
    // Two folders inside the bundle, then the five standard ones. The list follows from the
    // executable path and the roots, so the folders need not exist.
    ASSERT_EQ(inBundle.size(), 7u);
    EXPECT_EQ(inBundle[0].path, "/Applications/Mail.app/Contents/Library/LaunchAgents");
    EXPECT_EQ(inBundle[0].bundle, "/Applications/Mail.app");
    EXPECT_EQ(inBundle[1].path, "/Applications/Mail.app/Contents/Library/LaunchDaemons");
    EXPECT_EQ(inBundle[1].context, "App-bundled daemon");

    const auto plain = ProcessMetadataReader::folders("/usr/bin/worker", roots);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& f : plain) {
        got.emplace_back(f.path, f.context);
        EXPECT_FALSE(f.bundle);
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"/home/someone/Library/LaunchAgents", "User login-session agent"},
                       {"/Library/LaunchAgents", "Login-session agent"},
                       {"/Library/LaunchDaemons", "System daemon"},
                       {"/System/Library/LaunchAgents", "macOS login-session agent"},
                       {"/System/Library/LaunchDaemons", "macOS system daemon"},
                   }));
}

TEST(ProcessMetadataReader, StopsAtTheFileAndEntryLimits) {
    {
        test::TempFolder tree;
        for (int i = 0; i < 600; ++i)
            tree.write("home/Library/LaunchAgents/item" + std::to_string(i) + ".plist",
                       "<plist version=\"1.0\"><dict/></plist>");
        // This list names the worker but lies in a later folder than the 600 files, so finding no
        // policy shows that the limit ends the whole scan and not just one folder.
        tree.write("root/Library/LaunchDaemons/w.plist", paddedPlist(worker, 300));
        const auto result =
            ProcessMetadataReader({(tree.path() / "home").string(), (tree.path() / "root").string()})
                .inspect(worker);
        EXPECT_EQ(result.checked, 512);
        EXPECT_TRUE(result.limited);
        EXPECT_TRUE(result.policies.empty()) << "the scan ends at the limit, before the later folders";
        EXPECT_EQ(result.skipped, 0);
    }
    {
        test::TempFolder tree;
        // Without the `.plist` ending none of these is read, so `checked` stays 0. They still
        // count as entries, and 2100 is past the limit of 2048.
        for (int i = 0; i < 2100; ++i)
            tree.write("home/Library/LaunchAgents/entry" + std::to_string(i), "x");
        const auto result =
            ProcessMetadataReader({(tree.path() / "home").string(), (tree.path() / "root").string()})
                .inspect(worker);
        EXPECT_EQ(result.checked, 0);
        EXPECT_TRUE(result.limited);
    }
    {
        // 2048 entries are allowed; the limit bites only at the next one.
        test::TempFolder tree;
        for (int i = 0; i < 2048; ++i)
            tree.write("home/Library/LaunchAgents/entry" + std::to_string(i), "x");
        const auto result =
            ProcessMetadataReader({(tree.path() / "home").string(), (tree.path() / "root").string()})
                .inspect(worker);
        EXPECT_FALSE(result.limited);
        EXPECT_EQ(result.skipped, 0) << "the four missing system folders are absent, not unavailable";
    }
}

TEST(ProcessMetadataReader, AStopRequestEndsTheScanAtTheNextEntry) {
    LaunchdTree tree;
    std::stop_source stop;
    // Requested before the scan begins, so the outcome is certain: no file is tried, and the stop
    // is reported through the same flag as a limit.
    stop.request_stop();
    const auto result = tree.reader().inspect(worker, stop.get_token());
    EXPECT_TRUE(result.limited);
    EXPECT_EQ(result.checked, 0);
    EXPECT_TRUE(result.policies.empty());
}

TEST(ProcessMetadataReader, AFolderThatCannotBeListedCountsOnceAndTheScanGoesOn) {
    test::TempFolder tree;
    // A file where a folder belongs exists but cannot be listed, unlike a missing folder. The
    // matching list lies in the folder after it, so its policy shows that the scan went on.
    tree.write("root/Library/LaunchAgents", "not a folder");
    tree.write("root/Library/LaunchDaemons/w.plist", paddedPlist(worker, 300));
    const auto result =
        ProcessMetadataReader({(tree.path() / "home").string(), (tree.path() / "root").string()}).inspect(worker);
    // Only the file in place of a folder: the missing home folder and the two missing macOS folders are
    // absent, not unavailable.
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.checked, 1);
    ASSERT_EQ(result.policies.size(), 1u);
    EXPECT_EQ(result.policies[0].context, "System daemon");
}

TEST(ProcessMetadataReader, FindsNothingInTheStandardFoldersOfThisSystem) {
    // Linux has no launchd folders: a missing one is absent, so nothing reads as unavailable.
    ProcessMetadataReader reader;
    const auto result = reader.inspect("/usr/bin/zsh");
    // Checks the premise first: on a machine that has one of these folders the test ends here and
    // names it, instead of failing on the counts below.
    for (const auto& folder : ProcessMetadataReader::folders("/usr/bin/zsh", {UserFolders::home(), "/"}))
        ASSERT_FALSE(fs::exists(folder.path)) << folder.path;
    EXPECT_TRUE(result.policies.empty());
    EXPECT_EQ(result.checked, 0);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_FALSE(result.limited);
}

TEST(ProcessMetadataReader, ReadsARegularFileOnlyThroughAPathWithoutLinks) {
    LaunchdTree tree;
    tree.write("one-byte", "x");
    // Puts a link higher up the path, so links have to be refused in the folders as well as in the
    // last component.
    fs::create_directory_symlink(tree.home, tree.path() / "home-link");
    const auto a = tree.agents.string();

    struct Case {
        std::string path;
        std::optional<std::size_t> size;
    };
    // Accepted paths are absolute and reach a regular file of 1 to 131'072 bytes without a link or
    // `..`; doubled slashes do no harm. The explicit length of 30 keeps the NUL byte in the
    // string: without it the text would end there and name a valid list.
    const std::vector<Case> cases = {
        {(tree.path() / "one-byte").string(), 1},
        {a + "/exact.plist", 131072},
        {"//" + a + "//com.example.worker.plist", fs::file_size(tree.agents / "com.example.worker.plist")},
        {a + "/oversized.plist", std::nullopt},
        {a + "/empty.plist", std::nullopt},
        {a + "/link.plist", std::nullopt},
        {(tree.path() / "home-link/Library/LaunchAgents/com.example.worker.plist").string(), std::nullopt},
        {a + "/fifo.plist", std::nullopt},
        {a + "/folder.plist", std::nullopt},
        {a + "/missing.plist", std::nullopt},
        {a + "/../LaunchAgents/com.example.worker.plist", std::nullopt},
        {"home/Library/LaunchAgents/com.example.worker.plist", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {a + std::string("/com.example.worker.plist\0.txt", 30), std::nullopt},
        {"/dev/null", std::nullopt},
    };
    for (const auto& c : cases) {
        // Timed per path, so a read that waits, as a FIFO can make it do, fails even when its
        // answer is right.
        const auto started = std::chrono::steady_clock::now();
        const auto bytes = ProcessMetadataReader::readRegularFile(c.path);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.path;
        EXPECT_EQ(bytes.has_value(), c.size.has_value()) << c.path;
        if (bytes && c.size) {
            EXPECT_EQ(bytes->size(), *c.size) << c.path;
        }
    }
    const auto content = ProcessMetadataReader::readRegularFile((tree.path() / "one-byte").string());
    ASSERT_TRUE(content);
    EXPECT_EQ((*content)[0], 'x');
}

} // namespace
} // namespace pv
