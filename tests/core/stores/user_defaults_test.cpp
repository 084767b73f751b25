/*
 * Exercises a JSON-backed settings store through real files in a temporary folder. The tests write
 * through one store object, then either compare the file's exact bytes or open a second object on
 * the same path, so a value kept only in memory cannot pass for a stored one. Other tests place
 * damaged or foreign content before opening the store, or make writing impossible, and check
 * separately what the call returns, what the object still holds and what is on disk.
 */
#include "stores/store_file.hpp"
#include "stores/user_defaults.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace pv {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTest : public ::testing::Test {
protected:
    std::string contents(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The struct starts zeroed, so a missing path gives mode 0 and fails the comparison instead of
    // reading stray memory.
    static unsigned mode(const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    // Declaration order matters: root is built from temp and file from root, and members are
    // initialised in the order they are declared.
    const test::TempFolder temp{"pv-defaults"};
    const fs::path root = temp.path();
    const fs::path file = root / "PulseVorix" / "defaults.json";
};

TEST_F(UserDefaultsTest, TypedValuesSurviveARelaunch) {
    {
        UserDefaults defaults(file);
        // A getter's result converts to false when there is no value, so this checks absence. A
        // stored false is compared with EXPECT_EQ instead, as in KeysOfOtherVersionsAreKept.
        EXPECT_FALSE(defaults.boolean("appResponseProbeEnabled"));
        EXPECT_TRUE(defaults.set("appResponseProbeEnabled", true));
        EXPECT_TRUE(defaults.set("sampleCount", std::int64_t{3}));
        EXPECT_TRUE(defaults.set("ratio", 0.5));
        EXPECT_TRUE(defaults.set("policy", R"({"version":1,"kinds":["a/b"]})"));
    }
    EXPECT_EQ(mode(file), 0600U);
    EXPECT_EQ(mode(file.parent_path()), 0700U);
    // Integers stay integers and Booleans Booleans; a document is a string holding it.
    EXPECT_EQ(contents(file),
              R"({"appResponseProbeEnabled":true,"policy":"{\"version\":1,\"kinds\":[\"a/b\"]}","ratio":0.5,"sampleCount":3})");

    UserDefaults relaunched(file);
    EXPECT_EQ(relaunched.boolean("appResponseProbeEnabled"), true);
    EXPECT_EQ(relaunched.integer("sampleCount"), 3);
    // Widening works one way: the stored integer 3 also reads as the number 3.0, but 0.5 below
    // does not read as an integer.
    EXPECT_EQ(relaunched.number("sampleCount"), 3.0);
    EXPECT_EQ(relaunched.number("ratio"), 0.5);
    EXPECT_EQ(relaunched.string("policy"), R"({"version":1,"kinds":["a/b"]})");
    // A value of another type is no value of the asked type.
    EXPECT_FALSE(relaunched.boolean("sampleCount"));
    EXPECT_FALSE(relaunched.integer("ratio"));
    EXPECT_FALSE(relaunched.string("appResponseProbeEnabled"));

    EXPECT_TRUE(relaunched.remove("ratio"));
    EXPECT_FALSE(UserDefaults(file).number("ratio"));
}

TEST_F(UserDefaultsTest, AStringMapReadsOnlyWhenEveryValueIsAString) {
    {
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.set("muted", std::map<std::string, std::string>{{"app:/opt/A", "A"}, {"process:b", "b"}}));
    }
    EXPECT_EQ(contents(file), R"({"muted":{"app:/opt/A":"A","process:b":"b"}})");
    const std::map<std::string, std::string> both{{"app:/opt/A", "A"}, {"process:b", "b"}};
    EXPECT_EQ(UserDefaults(file).stringMap("muted"), both);

    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // store opens the file.
    std::ofstream(file) << R"({"empty":{},"mixed":{"a":"A","b":2},"list":["a"],"text":"a"})";
    UserDefaults stored(file);
    // An empty object is a present, empty map, distinct from the missing result that an absent key
    // gives.
    EXPECT_EQ(stored.stringMap("empty"), (std::map<std::string, std::string>{}));
    for (const char* key : {"mixed", "list", "text", "absent"})
        EXPECT_FALSE(stored.stringMap(key)) << key;
}

TEST_F(UserDefaultsTest, KeysOfOtherVersionsAreKept) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"futureSetting":{"a":[1,2]},"appResponseProbeEnabled":false})";
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.boolean("appResponseProbeEnabled"), false);
    EXPECT_TRUE(defaults.set("appResponseProbeEnabled", true));
    EXPECT_EQ(contents(file), R"({"appResponseProbeEnabled":true,"futureSetting":{"a":[1,2]}})");
}

TEST_F(UserDefaultsTest, UnreadableFileIsSetAsideNotLost) {
    for (const std::string& broken : {std::string("{not json"), std::string("[1,2]"), std::string()}) {
        SCOPED_TRACE(broken);
        // Clears the copy set aside in the round before, so the check of the ".unreadable" file
        // sees this round's bytes.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        std::ofstream(file) << broken;
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.boolean("appResponseProbeEnabled"));
        EXPECT_TRUE(defaults.set("appResponseProbeEnabled", true));
        EXPECT_EQ(contents(fs::path(file.string() + ".unreadable")), broken);
        EXPECT_EQ(UserDefaults(file).boolean("appResponseProbeEnabled"), true);
    }
}

// A settings file that cannot be kept aside is never written over: the value holds for this run only.
TEST_F(UserDefaultsTest, AnUnreadableFileThatCannotBeKeptAsideIsNotReplaced) {
    fs::create_directories(file.parent_path());
    // Occupies the plain copy name and then "-2" to "-100", 100 names in all, which leaves the
    // store no name to move the damaged file to.
    std::ofstream(StoreFile::unreadableCopy(file)) << "older";
    for (int n = 2; n <= 100; ++n)
        std::ofstream(StoreFile::unreadableCopy(file).string() + "-" + std::to_string(n)) << "older";
    std::ofstream(file) << "{damaged";
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.set("appResponseProbeEnabled", true));
    EXPECT_EQ(defaults.boolean("appResponseProbeEnabled"), true);
    EXPECT_EQ(contents(file), "{damaged");
}

TEST_F(UserDefaultsTest, RefusedWritesChangeNothingOnDisk) {
    UserDefaults defaults(file);
    // JSON has no form for infinity. Unlike a failed write, this refusal leaves no value in memory
    // either.
    EXPECT_FALSE(defaults.set("ratio", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(defaults.number("ratio"));
    EXPECT_FALSE(fs::exists(file));

    // A folder that cannot be created: the value holds for this run, the call says it was not stored.
    std::ofstream(root / "blocker") << "x";
    // "blocker" is a regular file, so no folder can be created beneath it, whatever the user's
    // permissions.
    UserDefaults blocked(root / "blocker" / "PulseVorix" / "defaults.json");
    EXPECT_FALSE(blocked.set("appResponseProbeEnabled", true));
    EXPECT_EQ(blocked.boolean("appResponseProbeEnabled"), true);
}

// A change taken back when it cannot be written leaves the key as it was, present or not; one that is
// written stays.
TEST_F(UserDefaultsTest, AChangeThatCannotBeWrittenCanBeTakenBack) {
    std::ofstream(root / "blocker") << "x";
    UserDefaults blocked(root / "blocker" / "PulseVorix" / "defaults.json");
    // This write fails too, but 40 stays in memory and becomes the earlier value that the calls
    // below must restore.
    blocked.set("cpuPercent", std::int64_t{40}); // held for this run only
    EXPECT_FALSE(blocked.changeOrUndo("cpuPercent", [&] { return blocked.set("cpuPercent", std::int64_t{90}); }));
    EXPECT_EQ(blocked.integer("cpuPercent"), 40);
    // With no earlier value, undoing means the key is absent again, not stored as false.
    EXPECT_FALSE(blocked.changeOrUndo("enabled", [&] { return blocked.set("enabled", true); }));
    EXPECT_FALSE(blocked.boolean("enabled"));
    EXPECT_FALSE(blocked.changeOrUndo("cpuPercent", [&] { return blocked.remove("cpuPercent"); }));
    EXPECT_EQ(blocked.integer("cpuPercent"), 40);

    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.changeOrUndo("enabled", [&] { return defaults.set("enabled", true); }));
    EXPECT_EQ(UserDefaults(file).boolean("enabled"), true);
}

TEST_F(UserDefaultsTest, DefaultLocationFollowsTheConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards saved serves
    // only as a null test.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/conf", 1);
    EXPECT_EQ(UserDefaults::defaultLocation(), fs::path("/tmp/conf/PulseVorix/defaults.json"));
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1); // not absolute: ignored
    EXPECT_EQ(UserDefaults::defaultLocation().filename(), "defaults.json");
    // Two steps up from ".config/PulseVorix/defaults.json" is ".config". The part above it depends
    // on the environment and is not compared.
    EXPECT_EQ(UserDefaults::defaultLocation().parent_path().parent_path().filename(), ".config");
    // Restores the variable for later tests in the process, keeping unset distinct from set but
    // empty. EXPECT checks do not end the test, so a failure above still reaches this.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace pv
