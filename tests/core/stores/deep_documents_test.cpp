// Every JSON document read from outside refuses nesting deeper than 64 levels while it is parsed, whatever
// reader takes it: a valid file nested 150,000 deep once crashed every launch. Each reader gets a document of
// its own form carrying one extra, unknown key whose value brings the whole to exactly 64 levels, which
// reads, and to 65, which is refused.

#include "agents/agent_hook_command.hpp"
#include "alerts/watchdog_policy.hpp"
#include "common/json.hpp"
#include "common/json_depth.hpp"
#include "exchange/profile_importer.hpp"
#include "records/diagnostic_capture.hpp"
#include "store_folder.hpp"
#include "stores/store_envelope.hpp"
#include "stores/user_defaults.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/mman.h>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;
using test::StoreFolder;

// `levels` nested arrays.
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// An object's text with one more key, whose value makes the document `depth` levels deep.
std::string withDeepKey(std::string object, std::size_t depth) {
    object.pop_back(); // the closing brace
    return object + ",\"zzDeep\":" + nested(depth - 1) + "}";
}

bool hookPosts(const std::string& event) {
    AgentHookCommand::System system;
    system.parentPid = [] { return 1000; };
    system.readProcess = [](std::int32_t pid) -> std::optional<AgentHookProcess> {
        if (pid != 1000) return std::nullopt;
        return AgentHookProcess{.pid = 1000, .ppid = 1, .startMicros = 5'000'000, .name = "claude",
                                .path = "/opt/bin/claude", .cwd = "/home/u/proj"};
    };
    system.readArguments = [](std::int32_t) { return std::vector<std::string>{}; };
    system.clock = std::make_shared<ManualClock>(Date::fromUnix(1'750'000'000.0));
    bool posted = false;
    system.post = [&](const AgentSignalUserInfo&) { posted = true; };
    const int input = ::memfd_create("hook-input", MFD_CLOEXEC);
    const int output = ::memfd_create("hook-output", MFD_CLOEXEC);
    EXPECT_EQ(::write(input, event.data(), event.size()), static_cast<ssize_t>(event.size()));
    ::lseek(input, 0, SEEK_SET);
    const std::vector<std::string_view> arguments{AgentHookCommand::flag, "Claude"};
    AgentHookCommand::run(arguments, input, output, system);
    ::close(input);
    ::close(output);
    return posted;
}

TEST(DeepDocuments, EveryReaderTakesSixtyFourLevelsAndRefusesSixtyFive) {
    StoreFolder data;
    const std::string profile = R"({"shared":{"frames":[{"name":"main"}]},"profiles":[{"type":"sampled",)"
                                R"("name":"main","unit":"milliseconds","startValue":0,"endValue":2,)"
                                R"("samples":[[0],[0]],"weights":[1,1]}]})";
    const struct {
        const char* reader;
        std::function<bool(std::size_t depth)> reads;
    } readers[] = {
        {"store file", [](std::size_t depth) {
             return StoreEnvelope::decode<std::vector<std::int64_t>>(
                        withDeepKey(R"({"events":[7],"version":1})", depth), "events")
                 .has_value();
         }},
        {"settings file", [&](std::size_t depth) {
             const fs::path file = data.file("defaults-" + std::to_string(depth) + ".json");
             StoreFolder::put(file, withDeepKey(R"({"appResponseProbeEnabled":true})", depth));
             return UserDefaults(file).boolean("appResponseProbeEnabled").has_value();
         }},
        {"alert policy setting", [](std::size_t depth) {
             return WatchdogPolicy::fromDocument(withDeepKey(WatchdogPolicy{}.document(), depth)).has_value();
         }},
        {"capture", [](std::size_t depth) {
             const DiagnosticCapture capture{.startedAt = Date{10}, .endedAt = Date{20}};
             try {
                 DiagnosticCapture::fromJson(json::parse(withDeepKey(json::write(capture.toJson()), depth)));
                 return true;
             } catch (const JsonDecodeError&) {
                 return false;
             }
         }},
        {"imported profile", [&](std::size_t depth) {
             try {
                 return !ProfileImporter::parse(withDeepKey(profile, depth)).threads.empty();
             } catch (const ProfileImportError&) {
                 return false;
             }
         }},
        {"hook input", [](std::size_t depth) {
             return hookPosts(withDeepKey(R"({"hook_event_name":"Stop","cwd":"/home/u/proj"})", depth));
         }},
    };
    for (const auto& r : readers) {
        EXPECT_TRUE(r.reads(json::maximumDepth)) << r.reader;
        EXPECT_FALSE(r.reads(json::maximumDepth + 1)) << r.reader;
    }
}

// The refusal is decided by a scan of the text: brackets inside strings are text, and a chain far too deep
// for any recursion is refused, not followed.
TEST(DeepDocuments, OnlyStructureCountsAndAnyDepthIsRefusedQuickly) {
    EXPECT_NO_THROW(json::parse("[\"" + std::string(100, '[') + "\\\"[[\"]"));
    EXPECT_THROW(json::parse(nested(100'000)), JsonDecodeError);
    EXPECT_THROW(json::parse(std::string(100'000, '{')), JsonDecodeError);
    // Unbalanced closers never let a deeper opening pass.
    EXPECT_THROW(json::parse("]]]" + nested(json::maximumDepth + 1)), JsonDecodeError);
}

// A settings file nested 150,000 deep used to crash every launch. It now reads as no settings, the first
// write keeps it aside under its own name, and the settings written read back.
TEST(DeepDocuments, ADeepSettingsFileIsKeptAsideAndTheProgramGoesOn) {
    StoreFolder data;
    const fs::path file = data.file("defaults.json");
    const std::string deep = nested(150'000);
    StoreFolder::put(file, deep);
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.boolean("appResponseProbeEnabled"));
    EXPECT_TRUE(defaults.set("appResponseProbeEnabled", true));
    EXPECT_EQ(StoreFolder::contents(data.file("defaults.json.unreadable")), deep);
    EXPECT_EQ(UserDefaults(file).boolean("appResponseProbeEnabled"), true);
}

} // namespace
} // namespace pv
