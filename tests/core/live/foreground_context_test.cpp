/*
 * Feeds readings of the front application to a context and checks which ones it remembers, then
 * asks it which process may be probed. Acceptance comes first: `probeTarget` works from the last
 * accepted application and gives nothing before there is one. The target must also pass an age
 * limit, appear in the live snapshot and still match what the scripted desktop reports for its
 * pid. Times are passed in as plain dates, so no test waits on a real clock.
 */
#include "live/foreground_context.hpp"

#include "live_fixtures.hpp"
#include "scripted_desktop.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

using test::liveProcess;
using test::liveSnapshot;

using FakeDesktop = test::ScriptedDesktop;

// Stands for this program's own pid; a reading that carries it is refused, whatever its name and
// id.
constexpr std::int32_t ownPID = 777;

FrontmostApplication app(std::string name, std::optional<std::string> id, std::optional<int> pid) {
    return FrontmostApplication{std::move(name), std::move(id), pid};
}

TEST(ForegroundContext, AcceptanceKeepsTheLastExternalApplication) {
    ForegroundContext context;
    EXPECT_TRUE(context.accept(app("Editor\n", "org.example.Editor", 4242), ownPID, Date{10}));
    // The expected evidence carries the date of acceptance. Comparing with it again after the
    // refused readings shows that they leave the date at 10 as well as the name and id.
    const ForegroundEvidence editor("Editor", std::string_view("org.example.Editor"), Date{10});
    EXPECT_EQ(context.lastExternalApp(), editor);
    EXPECT_EQ(context.lastExternalApp()->name, "Editor") << "the name is cleaned";

    // This program in front, no application, no name, no pid: the editor stays remembered.
    EXPECT_FALSE(context.accept(app("PulseVorix", "com.brightfold.pulsevorix", ownPID), ownPID, Date{20}));
    EXPECT_FALSE(context.accept(std::nullopt, ownPID, Date{21}));
    EXPECT_FALSE(context.accept(app("", "org.example.Other", 5000), ownPID, Date{22}));
    EXPECT_FALSE(context.accept(app("Xterm", std::nullopt, std::nullopt), ownPID, Date{23}));
    EXPECT_EQ(context.lastExternalApp(), editor);
    EXPECT_EQ(context.lastExternalPID(), 4242);

    // A missing desktop id does not block acceptance, while the missing pid did just above. The
    // new entry replaces the editor as a whole: name, id, date and pid.
    EXPECT_TRUE(context.accept(app("XTerm", std::nullopt, 5000), ownPID, Date{30}));
    EXPECT_EQ(context.lastExternalApp(), ForegroundEvidence("XTerm", std::nullopt, Date{30}));
    EXPECT_EQ(context.lastExternalPID(), 5000);
}

TEST(ForegroundContext, ProbeTargetTable) {
    const Date seen{1000};
    // Two entries share pid 4242, and pid 12 stands before them. The expected match is therefore
    // index 1, which neither "take the first entry" nor "take the last match" would give.
    const auto snapshot = liveSnapshot(
        {liveProcess(12), liveProcess(4242, 3.0, {}, "editor"), liveProcess(4242, 1.0, {}, "editor", 5)});
    struct Case {
        std::string name;
        double age;
        std::optional<std::string> frontID;
        // `frontID` is the id at acceptance and `running` is what the desktop reports at probe
        // time. An empty `running` means the desktop does not list the pid at all.
        std::optional<RunningApplication> running;
        std::int32_t pid;
        bool target;
    };
    const RunningApplication sameID{"org.example.Editor", false};
    // The limit is exclusive: an age of 299 s gives a target and 300 s does not. Ids are compared
    // as optionals, so two absent ids match, while an id that has since vanished counts as a
    // change.
    const std::vector<Case> cases{
        {"fresh", 0, "org.example.Editor", sameID, 4242, true},
        {"299 s", 299, "org.example.Editor", sameID, 4242, true},
        {"300 s", 300, "org.example.Editor", sameID, 4242, false},
        {"not in snapshot", 1, "org.example.Editor", sameID, 5555, false},
        {"no longer running", 1, "org.example.Editor", std::nullopt, 4242, false},
        {"terminated", 1, "org.example.Editor", RunningApplication{"org.example.Editor", true}, 4242, false},
        {"desktop id changed", 1, "org.example.Editor", RunningApplication{"org.example.Other", false}, 4242,
         false},
        {"lost its desktop id", 1, "org.example.Editor", RunningApplication{}, 4242, false},
        {"both without id", 1, std::nullopt, RunningApplication{}, 4242, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        if (c.running) desktop.running[c.pid] = *c.running;
        ForegroundContext context;
        ASSERT_TRUE(context.accept(app("Editor", c.frontID, c.pid), ownPID, seen));
        // Acceptance happened at 1000, so an age of 299 asks at 1299. The context is new for each
        // case, and no earlier acceptance carries over.
        const auto target = context.probeTarget(snapshot, seen.adding(c.age), desktop);
        EXPECT_EQ(target.has_value(), c.target);
        if (target) {
            EXPECT_EQ(target->identity, snapshot.processes()[1].id()) << "the first process with the pid";
            EXPECT_EQ(target->name, "Editor");
            EXPECT_EQ(target->bundleID, c.frontID);
            EXPECT_FALSE(target->version);
        }
    }
    FakeDesktop desktop;
    EXPECT_FALSE(ForegroundContext().probeTarget(snapshot, seen, desktop)) << "nothing accepted yet";
}

} // namespace
} // namespace pv
