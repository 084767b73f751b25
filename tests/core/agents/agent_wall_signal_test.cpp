/*
 * Checks the path of an agent's hook signal from an untyped dictionary to the activity a tile
 * shows. Decoding turns the dictionary into a signal or nothing, judging its age against a clock
 * that the tests pass in. An accepted signal can then take over missing fields from an older one
 * of the same session, which for Codex is decided by the session key. Separate tests cover how
 * that key is hashed from an identifier and how an event name and its age become an activity. Most
 * tests start from one valid dictionary and change a single entry.
 */
#include "agents/agent_session_key.hpp"
#include "agents/agent_wall_activity.hpp"
#include "agents/agent_wall_signal.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <variant>

namespace pv {
namespace {

// Stands in for the receiving clock. The fraction .25 is exact in binary, so now - 120 and now +
// 120 fall precisely on the edges of the accepted window.
constexpr double now = 1'750'000'000.25;
// The accepted form of a session key: 64 lower-case hex digits. The rejected variants below change
// its length, its case or one digit.
const std::string validKey(64, 'a');

// The smallest dictionary that decodes: five required entries and no optional ones. The values are
// typed explicitly because the decoder treats number kinds, strings and Booleans differently.
AgentSignalUserInfo validInfo() {
    AgentSignalUserInfo info;
    info.set("pid", std::int32_t{4242});
    info.set("started", std::uint64_t{1'749'999'000'000'000});
    info.set("provider", std::string("Claude"));
    info.set("event", std::string("PreToolUse"));
    info.set("timestamp", now - 1.5);
    return info;
}

// One change to the valid dictionary with its expected outcome. The check runs only when a signal
// came out, so a rejected case needs none.
struct DecodeCase {
    const char* name;
    std::function<void(AgentSignalUserInfo&)> change;
    bool accepted;
    // An empty function by default; the loop tests it before the call, since calling an empty
    // std::function throws.
    std::function<void(const AgentWallSignal&)> check = {};
};

// Repeats a whole unit and not a single char, because one visible character may take several
// bytes: a flag is two code points of four bytes each.
std::string repeated(std::string_view unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Removes a key by rebuilding the dictionary without it.
void drop(AgentSignalUserInfo& info, std::string_view key) {
    // Setting an empty value would not do for a missing key, because the decoder would then see a
    // value of the wrong kind, which is a case of its own.
    AgentSignalUserInfo copy;
    for (const auto& [k, v] : info.entries())
        if (k != key) copy.set(k, v);
    info = copy;
}

TEST(AgentWallSignalDecoder, AppliesEveryFieldRule) {
    // The fields fall into two classes. A bad pid, start, provider, event or timestamp rejects the
    // whole signal; a bad workspace, session key or task label drops only that field. Numbers are
    // converted before they are judged: 77.9 becomes pid 77, and a start of 0.5 is refused like 0.
    // The time window excludes its ends, so 119.999 seconds pass and 120 do not. Lengths count
    // visible characters, so 64 flags, which are 128 code points, still fit.
    const std::vector<DecodeCase> cases = {
        {"valid", [](auto&) {}, true,
         [](const AgentWallSignal& s) {
             EXPECT_EQ(s.process(), (ProcessIdentity{4242, 1'749'999'000'000'000}));
             EXPECT_EQ(s.provider(), "Claude");
             EXPECT_EQ(s.event(), "PreToolUse");
             EXPECT_DOUBLE_EQ(s.observedAt().unixSeconds(), now - 1.5);
             // Optional entries that were not sent stay empty and do not turn into empty strings;
             // an empty workspace that was sent is kept as "", as a later case shows.
             EXPECT_FALSE(s.workspace || s.sessionKey || s.taskLabel || s.taskObservedAt);
         }},
        {"pid 1", [](auto& i) { i.set("pid", std::int32_t{1}); }, false},
        {"pid 2", [](auto& i) { i.set("pid", std::int32_t{2}); }, true},
        {"negative pid", [](auto& i) { i.set("pid", std::int32_t{-5}); }, false},
        {"pid as int64", [](auto& i) { i.set("pid", std::int64_t{77}); }, true,
         [](const AgentWallSignal& s) { EXPECT_EQ(s.process().pid, 77); }},
        {"pid as double", [](auto& i) { i.set("pid", 77.9); }, true,
         [](const AgentWallSignal& s) { EXPECT_EQ(s.process().pid, 77); }},
        // Read as its 32-bit value: 2^32 + 1 is 1.
        {"pid wrapping to 1", [](auto& i) { i.set("pid", std::uint64_t{(1ull << 32) + 1}); }, false},
        {"pid as string", [](auto& i) { i.set("pid", std::string("4242")); }, false},
        {"pid as Boolean", [](auto& i) { i.set("pid", true); }, false},
        {"pid of another kind", [](auto& i) { i.set("pid", std::monostate{}); }, false},
        {"pid missing", [](auto& i) { drop(i, "pid"); }, false},
        {"started 0", [](auto& i) { i.set("started", std::uint64_t{0}); }, false},
        {"started below one as double", [](auto& i) { i.set("started", 0.5); }, false},
        {"started as int32", [](auto& i) { i.set("started", std::int32_t{9}); }, true,
         [](const AgentWallSignal& s) { EXPECT_EQ(s.process().started, 9u); }},
        {"started missing", [](auto& i) { drop(i, "started"); }, false},
        {"provider lower case", [](auto& i) { i.set("provider", std::string("codex")); }, false},
        {"provider shortened", [](auto& i) { i.set("provider", std::string("Cursor")); }, false},
        {"provider Gemini CLI", [](auto& i) { i.set("provider", std::string("Gemini CLI")); }, true},
        {"provider as number", [](auto& i) { i.set("provider", std::int32_t{1}); }, false},
        {"event Notification", [](auto& i) { i.set("event", std::string("Notification")); }, false},
        {"event RateLimit", [](auto& i) { i.set("event", std::string("RateLimit")); }, true},
        {"event in lower case", [](auto& i) { i.set("event", std::string("stop")); }, false},
        {"event missing", [](auto& i) { drop(i, "event"); }, false},
        {"timestamp 120 s old", [](auto& i) { i.set("timestamp", now - 120); }, false},
        {"timestamp 120 s ahead", [](auto& i) { i.set("timestamp", now + 120); }, false},
        {"timestamp 119 s ahead", [](auto& i) { i.set("timestamp", now + 119); }, true},
        {"timestamp 119.999 s old", [](auto& i) { i.set("timestamp", now - 119.999); }, true},
        {"timestamp NaN", [](auto& i) { i.set("timestamp", std::nan("")); }, false},
        {"timestamp infinite", [](auto& i) { i.set("timestamp", std::numeric_limits<double>::infinity()); },
         false},
        {"timestamp as integer", [](auto& i) { i.set("timestamp", static_cast<std::int64_t>(now)); }, true},
        {"timestamp as string", [](auto& i) { i.set("timestamp", std::string("1750000000")); }, false},
        {"workspace as number", [](auto& i) { i.set("workspace", std::int32_t{3}); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.workspace); }},
        {"workspace of 64 characters", [](auto& i) { i.set("workspace", repeated("w", 64)); }, true,
         [](const AgentWallSignal& s) { EXPECT_EQ(s.workspace, repeated("w", 64)); }},
        {"workspace of 65 characters", [](auto& i) { i.set("workspace", repeated("w", 65)); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.workspace); }},
        // 64 characters of 4 bytes each: counted as characters, not bytes.
        {"workspace of 64 wide characters", [](auto& i) { i.set("workspace", repeated("\U0001F600", 64)); },
         true, [](const AgentWallSignal& s) { EXPECT_TRUE(s.workspace); }},
        {"workspace of 64 flags", [](auto& i) { i.set("workspace", repeated("\U0001F1E9\U0001F1EA", 64)); },
         true, [](const AgentWallSignal& s) { EXPECT_TRUE(s.workspace); }},
        {"empty workspace", [](auto& i) { i.set("workspace", std::string()); }, true,
         [](const AgentWallSignal& s) { EXPECT_EQ(s.workspace, ""); }},
        {"session key", [](auto& i) { i.set("sessionKey", validKey); }, true,
         [](const AgentWallSignal& s) { EXPECT_EQ(s.sessionKey, validKey); }},
        {"session key in upper case", [](auto& i) { i.set("sessionKey", std::string(64, 'A')); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.sessionKey); }},
        {"session key of 63 characters", [](auto& i) { i.set("sessionKey", std::string(63, 'a')); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.sessionKey); }},
        {"session key with a non-hex letter",
         [](auto& i) { i.set("sessionKey", std::string(63, 'a') + "g"); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.sessionKey); }},
        {"task label of 96 characters", [](auto& i) { i.set("taskLabel", repeated("\u00e9", 96)); }, true,
         [](const AgentWallSignal& s) {
             // Each of these characters takes two bytes in UTF-8, so a limit on bytes would refuse
             // this label at 192.
             EXPECT_EQ(s.taskLabel, repeated("\u00e9", 96));
             // The label gets the signal's own time as its observation time, and when the label is
             // refused that time stays empty too. The two must be set and cleared together.
             EXPECT_EQ(s.taskObservedAt, s.observedAt());
         }},
        {"task label of 97 characters", [](auto& i) { i.set("taskLabel", repeated("t", 97)); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.taskLabel || s.taskObservedAt); }},
        {"task label as number", [](auto& i) { i.set("taskLabel", 1.0); }, true,
         [](const AgentWallSignal& s) { EXPECT_FALSE(s.taskLabel || s.taskObservedAt); }},
        {"unlisted key", [](auto& i) { i.set("extra", std::string("x")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's change from leaking into the next.
        AgentSignalUserInfo info = validInfo();
        c.change(info);
        const auto signal = AgentWallSignal::fromUserInfo(&info, now);
        // ASSERT leaves the whole test at the first wrong outcome, so the cases after it do not
        // run; the trace names the case that stopped it.
        ASSERT_EQ(signal.has_value(), c.accepted);
        // The signal is tested first because a rejected case has nothing to dereference.
        if (signal && c.check) c.check(*signal);
    }
}

TEST(AgentWallSignalDecoder, NoDictionaryGivesNoSignal) {
    EXPECT_FALSE(AgentWallSignal::fromUserInfo(nullptr, now));
    EXPECT_FALSE(AgentWallSignal::fromUserInfo(nullptr));
    // An empty dictionary fails for its missing required keys, a different path from the null
    // pointer above.
    const AgentSignalUserInfo empty;
    EXPECT_FALSE(AgentWallSignal::fromUserInfo(&empty, now));
}

TEST(AgentWallSignalDecoder, ReadsTheSystemClock) {
    AgentSignalUserInfo info = validInfo();
    // Called without a clock, the decoder uses the system's, so the timestamp has to be taken now
    // to fall within the 120 seconds.
    info.set("timestamp",
             std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    EXPECT_TRUE(AgentWallSignal::fromUserInfo(&info));
    // A fixed moment far from the real clock. It would pass if the decoder compared it with the
    // signal's own data and not with the current time.
    info.set("timestamp", now - 1e6);
    EXPECT_FALSE(AgentWallSignal::fromUserInfo(&info));
}

TEST(AgentWallSignal, AllowedEventsAreTheSixteenStatusEvents) {
    // The count together with the first and last names pins the list, so adding, removing or
    // reordering events at the ends has to be reflected here.
    EXPECT_EQ(AgentWallSignal::allowedEvents.size(), 16u);
    EXPECT_EQ(AgentWallSignal::allowedEvents.front(), "SessionStart");
    EXPECT_EQ(AgentWallSignal::allowedEvents.back(), "SessionEnd");
    EXPECT_TRUE(AgentWallSignal::isAllowedEvent("PostCompaction"));
    // Notification is a name the tile card can still caption, with its fallback, but the decoder
    // does not let it in.
    EXPECT_FALSE(AgentWallSignal::isAllowedEvent("Notification"));
}

TEST(AgentWallSignal, BusAddressComesFromTheNotificationName) {
    // The path is the interface name with a leading slash and its dots turned into slashes. A
    // sender has to use the same three parts.
    const auto& address = AgentWallSignal::busAddress();
    EXPECT_EQ(address.interface, "com.brightfold.pulsevorix");
    EXPECT_EQ(address.path, "/com/brightfold/pulsevorix");
    EXPECT_EQ(address.member, "AgentStatus");
}

// Makes signals for the merge tests through the real decoder, so they obey its field rules. The
// time must lie less than 120 seconds from now, because the result is dereferenced; callers use 30
// and 1 seconds back. The event is the same for every signal.
AgentWallSignal decoded(std::string provider, std::optional<std::string> workspace,
                        std::optional<std::string> key, std::optional<std::string> label, double at) {
    AgentSignalUserInfo info = validInfo();
    info.set("provider", std::move(provider));
    info.set("timestamp", at);
    // Leaves the key out when there is no value. An empty string would count as a present
    // workspace and could not show that a missing one is filled.
    if (workspace) info.set("workspace", *workspace);
    if (key) info.set("sessionKey", *key);
    if (label) info.set("taskLabel", *label);
    auto signal = AgentWallSignal::fromUserInfo(&info, now);
    EXPECT_TRUE(signal);
    return *signal;
}

TEST(AgentWallSignalCarryingForward, FillsOnlyMissingFieldsOfTheSameSession) {
    const std::string otherKey(64, 'b');
    const auto olderClaude = decoded("Claude", "api", std::nullopt, "fix tests", now - 30);
    // Has none of the optional fields, so whatever the merged signal shows in them must come from
    // the older one.
    const auto newerClaude = decoded("Claude", std::nullopt, std::nullopt, std::nullopt, now - 1);

    // Called on the newer signal with the older as argument. Claude signals merge here without any
    // session key, unlike the Codex ones below.
    const auto carried = newerClaude.carryingForward(olderClaude);
    EXPECT_EQ(carried.workspace, "api");
    EXPECT_EQ(carried.taskLabel, "fix tests");
    // The label keeps the time at which it was first seen, 30 seconds back. Taking the newer
    // signal's time would make an old request look fresh on the card.
    EXPECT_EQ(carried.taskObservedAt, olderClaude.observedAt());
    EXPECT_EQ(carried.observedAt(), newerClaude.observedAt());
    EXPECT_EQ(carried.event(), newerClaude.event());

    // The newer signal's own fields always win, each field on its own.
    const auto newerWithWorkspace = decoded("Claude", "web", std::nullopt, std::nullopt, now - 1);
    // Workspace and label are decided separately: the newer "web" stays while the label it lacks
    // is still filled in.
    const auto mixed = newerWithWorkspace.carryingForward(olderClaude);
    EXPECT_EQ(mixed.workspace, "web");
    EXPECT_EQ(mixed.taskLabel, "fix tests");

    // Another provider carries nothing.
    const auto olderCodex = decoded("Codex", "api", validKey, "x", now - 30);
    // Compares whole signals, so any single field that slipped across would fail the test.
    EXPECT_EQ(newerClaude.carryingForward(olderCodex), newerClaude);

    // Codex carries only between signals of one session key.
    const auto newerCodex = decoded("Codex", std::nullopt, validKey, std::nullopt, now - 1);
    // The base case for the refusals that follow: same provider and same key on both sides, so the
    // workspace is taken over.
    EXPECT_EQ(newerCodex.carryingForward(olderCodex).workspace, "api");
    const auto newerCodexOther = decoded("Codex", std::nullopt, otherKey, std::nullopt, now - 1);
    EXPECT_EQ(newerCodexOther.carryingForward(olderCodex), newerCodexOther);
    // A key on one side only is not a match, whichever side lacks it. This is the newer side; the
    // pair below lacks it on the older one. Otherwise two Codex sessions could exchange workspaces
    // and labels.
    const auto newerCodexNoKey = decoded("Codex", std::nullopt, std::nullopt, std::nullopt, now - 1);
    EXPECT_EQ(newerCodexNoKey.carryingForward(olderCodex), newerCodexNoKey);
    const auto olderCodexNoKey = decoded("Codex", "api", std::nullopt, std::nullopt, now - 30);
    EXPECT_EQ(newerCodex.carryingForward(olderCodexNoKey), newerCodex);
}

TEST(AgentSessionKey, HashesBoundedIdentifiers) {
    EXPECT_FALSE(AgentSessionKey::make(""));
    // The SHA-256 digest of "abc" in lower-case hex, the standard's own example. Its 64 digits are
    // also the form that the decoder accepts as a session key.
    EXPECT_EQ(AgentSessionKey::make("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(AgentSessionKey::make("abc"), AgentSessionKey::make("abc"));
    // 256 bytes is the longest identifier accepted and 257 the first refused. The result has 64
    // digits whatever the input's length.
    const auto key = AgentSessionKey::make(std::string(256, 'x'));
    // Stops here on failure because the next line dereferences the key.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 64u);
    EXPECT_FALSE(AgentSessionKey::make(std::string(257, 'x')));
    // 86 three-byte characters are 258 bytes: the limit counts bytes.
    EXPECT_FALSE(AgentSessionKey::make(repeated("\u20ac", 86)));
}

TEST(AgentWallActivity, ResolvesEventsAndAges) {
    using A = AgentWallActivity;
    struct Case {
        std::optional<std::string_view> event;
        double age;
        A expected;
    };
    // Only the working state fades: at an age of 300 it still holds, at 300.5 it is unavailable.
    // Waiting, rate limited, failed and stopped are kept even at 10,000. A negative or NaN age
    // gives unavailable whatever the event would mean. SessionStart is an allowed event, yet it
    // says nothing about activity. Names are matched with their case.
    const Case cases[] = {
        {"PreToolUse", 300, A::working},
        {"PreToolUse", 300.5, A::unavailable},
        {"UserPromptSubmit", 0, A::working},
        {"ElicitationResult", 12, A::working},
        {"PermissionRequest", 10'000, A::waiting},
        {"Elicitation", 1, A::waiting},
        {"RateLimit", 10'000, A::rateLimited},
        {"StopFailure", 10'000, A::failed},
        {"Stop", 0, A::stopped},
        {"Interrupt", 10'000, A::stopped},
        {"SessionEnd", 1, A::stopped},
        {"SessionStart", 0, A::unavailable},
        {"PermissionRequest", -1, A::unavailable},
        {"Stop", std::nan(""), A::unavailable},
        {std::nullopt, 0, A::unavailable},
        {"Notification", 0, A::unavailable},
        {"pretooluse", 0, A::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event.value_or("<none>")) + " at " + std::to_string(c.age));
        EXPECT_EQ(resolveAgentWallActivity(c.event, c.age), c.expected);
    }
}

TEST(AgentWallActivity, DisplayTextsRoundTrip) {
    EXPECT_EQ(displayText(AgentWallActivity::waiting), "Needs input");
    EXPECT_EQ(displayText(AgentWallActivity::unavailable), "Status unavailable");
    // Walks the table itself, so a newly added activity is covered without a change here. It also
    // fails if two activities share one text, since the lookup could return only one of them.
    for (const auto& [activity, text] : JsonEnumTable<AgentWallActivity>::entries)
        EXPECT_EQ(agentWallActivity(text), activity);
    // The lookup takes display texts exactly as written, so the lower-case form finds nothing.
    EXPECT_FALSE(agentWallActivity("working"));
}

} // namespace
} // namespace pv
