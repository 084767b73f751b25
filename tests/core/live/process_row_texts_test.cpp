// What a process table row says: running time, start line, processor, memory and ports cells, the Ports
// page's prominent ports, the stop button, the monogram and the context menu with its clipboard texts.

#include "live/process_row_texts.hpp"
#include "live_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace pv {
namespace {

using test::Proc;
using Texts = ProcessRowTexts;

// The reference instant that running times are measured against. `startedAgo` subtracts from it,
// and the tests pass it on as "now", so no text here depends on the real clock.
const Date now = Date::fromUnix(1'800'000'000);

// A process that started `secondsAgo` before `now` (0: no start time).
LiveProcess startedAgo(double secondsAgo) {
    // Start times are whole microseconds, so 45 s ago becomes 1'799'999'955'000'000. Zero is kept
    // as the mark for "no start time" and cannot mean "started just now"; a negative argument puts
    // the start after `now`.
    Proc p;
    p.started = secondsAgo == 0 ? 0 : static_cast<std::uint64_t>((now.unixSeconds() - secondsAgo) * 1e6);
    return p.build();
}

// Calls the full constructor to set the agent label, leaving the other labels empty. The pid is
// 42, which shows up in the stop label tested below.
LiveProcess labelled(std::string name, std::optional<std::string> agent) {
    return LiveProcess(ProcessIdentity{42, 1}, 1, test::me(), std::move(name), "/usr/bin/node", "", std::nullopt, 0,
                       false, false, {}, false, std::nullopt, std::nullopt, std::nullopt,
                       LiveProcess::Labels{std::move(agent), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt, std::nullopt});
}

// The UDP counterpart of `test::tcp`; the address has to be given here.
ListeningPort udp(std::uint16_t port, std::string address) {
    return ListeningPort{port, std::string(ListeningPort::udp), std::move(address), false};
}

TEST(ProcessRowTexts, RunningTimeAndStartLine) {
    struct Case {
        double secondsAgo;
        const char* uptime;
    };
    // Two units are shown and the rest is cut off, not rounded: minutes and seconds below an hour,
    // hours and minutes below a day, then days and hours. 3599.9 s stays at 59m 59s, and 90061 s
    // is 1 day, 1 hour, 1 minute and 1 second, shown as 1d 1h.
    for (const Case& c : std::vector<Case>{{45, "0m 45s"}, {59, "0m 59s"}, {3599.9, "59m 59s"}, {3600, "1h 0m"},
                                           {86399, "23h 59m"}, {90061, "1d 1h"}, {0, "Unknown"}}) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(Texts::uptime(startedAgo(c.secondsAgo), now), c.uptime);
    }
    EXPECT_EQ(Texts::runningLabel(startedAgo(3600), now), "Running for 1h 0m");
    // A start after the pass, a non-number and a duration beyond the integer range read "Unknown".
    EXPECT_EQ(Texts::uptime(startedAgo(-30), now), "Unknown");
    EXPECT_EQ(Texts::uptime(std::numeric_limits<double>::quiet_NaN()), "Unknown");
    // This is 2^63, the first value that no longer fits a signed 64-bit integer. It has to be
    // caught before the conversion, which C++ leaves undefined for such a number.
    EXPECT_EQ(Texts::uptime(9223372036854775808.0), "Unknown");
    EXPECT_EQ(Texts::uptime(std::nullopt), "Unknown");

    EXPECT_EQ(Texts::startSummary(startedAgo(0), now, "en_US"), "Start time unavailable");
    EXPECT_EQ(Texts::startSummary(startedAgo(-30), now, "en_US"), "Start time unavailable");
    const char* zone = std::getenv("TZ");
    // Copied into a string because the pointer from `getenv` may become invalid once `setenv`
    // changes the variable. The optional also tells an unset variable from an empty one, so the
    // right state can be restored.
    const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    // The start line prints local clock time, so the zone is fixed to UTC for the exact
    // comparisons. `tzset` makes the C library read the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    // 1,800,000,000 s since 1970 is 15 Jan 2027 08:00 UTC.
    EXPECT_EQ(Texts::startSummary(startedAgo(90061), now, "en_US"), "Started Jan 14, 6:58\u202fAM \u00b7 1d 1h ago");
    // 59 s before 08:00:00 is 07:59:01, printed without seconds. The locale shapes only the date
    // and clock text; the words around it and the duration stay English. The en_US text above has
    // a narrow no-break space (U+202F) before "AM".
    EXPECT_EQ(Texts::startSummary(startedAgo(59), now, "de_DE"), "Started 15. Jan., 07:59 \u00b7 0m 59s ago");
    // Puts the process-wide zone back for tests that run later in the same binary. The checks
    // above are non-fatal, so a failed one still reaches this point.
    if (savedZone) setenv("TZ", savedZone->c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(ProcessRowTexts, ProcessorAndMemoryCells) {
    // A process without a processor reading: the cell shows a dash, while the label and the
    // tooltip say why.
    Proc waiting;
    EXPECT_EQ(Texts::cpuText(waiting.build()), "\u2014");
    EXPECT_EQ(Texts::cpuLabel(waiting.build()), "CPU not yet measured");
    EXPECT_EQ(Texts::cpuTooltip(waiting.build()), "CPU needs two readable samples. Refresh to measure again.");
    Proc measured{.cpu = 12.5};
    EXPECT_EQ(Texts::cpuText(measured.build()), "12.5%");
    EXPECT_EQ(Texts::cpuLabel(measured.build()), "CPU 12.5 percent");
    EXPECT_EQ(Texts::cpuTooltip(measured.build()), "100% CPU represents one logical core.");
    // Values above 100 are kept, since 100 stands for one logical core; 250.04 is printed with one
    // decimal.
    EXPECT_EQ(Texts::cpuText(Proc{.cpu = 250.04}.build()), "250.0%");

    // 1536 MiB is 1.5 GiB. The label is then made from this finished text, so the cell and its
    // spoken form cannot show different numbers.
    const std::string ram = Texts::memoryText(Proc{.memory = 1536ULL << 20}.build(), "en_US");
    EXPECT_EQ(ram, "1.5 GiB");
    EXPECT_EQ(Texts::memoryLabel(ram), "Resident RAM 1.5 GiB");
    // Beyond the signed range the count is clamped, not wrapped to a negative size.
    EXPECT_EQ(Texts::memoryText(Proc{.memory = ~0ULL}.build(), "en_US"),
              Texts::memoryText(Proc{.memory = 0x7fffffffffffffffULL}.build(), "en_US"));
}

TEST(ProcessRowTexts, PortsCellAndEndpoints) {
    // Four sockets on three port numbers: 443 is bound by TCP and by UDP. The cell shows each
    // number once in ascending order, whatever the order of the sockets.
    const LiveProcess four = Proc{.ports = {test::tcp(8080), test::tcp(443, "0.0.0.0"), udp(443, "::"), test::tcp(22, "::1")}}.build();
    const auto cell = Texts::portsCell(four);
    EXPECT_EQ(cell.text, "22, 443, 8080");
    EXPECT_EQ(cell.label, "Ports 22, 443, 8080");
    EXPECT_TRUE(cell.listing);
    // One line per socket, in the process's socket order, IPv6 addresses in brackets.
    std::string expected;
    // Built from the process's own list, so the test follows the order that the built process
    // holds and does not assume the order given above.
    for (const ListeningPort& port : four.ports()) expected += (expected.empty() ? "" : "\n") + port.transport + " " + port.endpoint();
    EXPECT_EQ(Texts::endpointLines(four), expected);
    // The expected text relies on `endpoint()` itself, so these checks pin the bracketed IPv6 form
    // independently. Three line breaks for four sockets mean there is none at the end.
    EXPECT_NE(expected.find("TCP [::1]:22"), std::string::npos);
    EXPECT_NE(expected.find("UDP [::]:443"), std::string::npos);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3);

    // An incomplete reading without ports is "Unknown", whereas a complete reading without ports
    // gets the dash. Neither counts as a listing.
    const auto unknown = Texts::portsCell(Proc{.portsIncomplete = true}.build());
    EXPECT_EQ(unknown.text, "Unknown");
    EXPECT_EQ(unknown.label, "Ports unavailable");
    EXPECT_FALSE(unknown.listing);
    const auto none = Texts::portsCell(Proc{}.build());
    EXPECT_EQ(none.text, "\u2014");
    EXPECT_EQ(none.label, "No observed ports");
    // Without sockets the result is an empty string, not a placeholder that could end up in the
    // clipboard.
    EXPECT_EQ(Texts::endpointLines(Proc{}.build()), "");
}

TEST(ProcessRowTexts, ProminentPorts) {
    const LiveProcess four = Proc{.ports = {test::tcp(22), test::tcp(443), test::tcp(8000), test::tcp(8080)}}.build();
    EXPECT_EQ(Texts::prominentPorts(four, "").ports, "22, 443, 8000, 8080");
    // Ports whose decimal text holds the search come first, each part ascending.
    EXPECT_EQ(Texts::prominentPorts(four, "80").ports, "8000, 8080, 22, 443");
    // Surrounding spaces and line breaks in the search are ignored, so the result equals that for
    // "80".
    EXPECT_EQ(Texts::prominentPorts(four, " 80\n").ports, "8000, 8080, 22, 443");
    // Only 443 contains a 4, so it moves to the front and the others follow in ascending order.
    EXPECT_EQ(Texts::prominentPorts(four, "4").ports, "443, 22, 8000, 8080");
    EXPECT_FALSE(Texts::prominentPorts(four, "").more);

    std::vector<ListeningPort> eight;
    // Eight distinct ports with nine sockets. Six are shown and the remainder is counted in ports,
    // which gives "+2 more"; counting sockets would give 3.
    for (std::uint16_t p : {1, 2, 3, 4, 5, 6, 7, 8}) eight.push_back(test::tcp(p));
    eight.push_back(udp(8, "0.0.0.0")); // a second socket on a port already counted
    const auto many = Texts::prominentPorts(Proc{.ports = eight}.build(), "");
    EXPECT_EQ(many.ports, "1, 2, 3, 4, 5, 6");
    EXPECT_EQ(many.more, "+2 more \u00b7 select to inspect");
    // The scope covers the whole set of sockets, not just the ports shown: the wildcard bind that
    // makes it mixed is on port 8, which is cut from the text.
    EXPECT_EQ(many.scope, "Observed mixed binds");

    struct Scope {
        std::vector<ListeningPort> ports;
        const char* text;
    };
    // "::1" counts as localhost and "::" as non-loopback, for UDP as well as TCP. A process
    // without any ports falls back to the localhost text.
    for (const Scope& s : std::vector<Scope>{{{test::tcp(80), test::tcp(80, "::1")}, "Observed localhost"},
                                             {{test::tcp(80, "0.0.0.0"), test::tcp(81)}, "Observed mixed binds"},
                                             {{test::tcp(80, "0.0.0.0"), udp(53, "::")}, "Observed non-loopback"},
                                             {{}, "Observed localhost"}})
        EXPECT_EQ(Texts::prominentPorts(Proc{.ports = s.ports}.build(), "").scope, s.text);

    // An incomplete reading that still found a port keeps its text and is only flagged as partial.
    const auto partial = Texts::prominentPorts(Proc{.ports = {test::tcp(80, "0.0.0.0")}, .portsIncomplete = true}.build(), "");
    EXPECT_TRUE(partial.partial);
    EXPECT_EQ(partial.tooltip, "TCP 0.0.0.0:80 \u00b7 Non-loopback bind\nBind scope does not prove network reachability. "
                               "Select the process for every endpoint.");
    EXPECT_FALSE(Texts::prominentPorts(four, "").partial);
}

TEST(ProcessRowTexts, StopButtonFollowsRestrictionsAndRunningActions) {
    struct Case {
        Proc proc;
        std::optional<std::string_view> restriction;
    };
    // Pid 1 is restricted as another user's process although no other uid is given. A missing
    // executable path gives the same restriction as a protected program, so an unidentifiable
    // process cannot be stopped.
    const std::vector<Case> cases{
        {Proc{.pid = 300}, std::nullopt},
        {Proc{.pid = 300, .uid = test::someoneElse()}, LiveProcess::restrictionOtherUser},
        {Proc{.pid = 1}, LiveProcess::restrictionOtherUser},
        {Proc{.pid = 300, .executable = "/usr/sbin/cron"}, LiveProcess::restrictionProtected},
        {Proc{.pid = 300, .executable = ""}, LiveProcess::restrictionProtected},
    };
    for (const Case& c : cases) {
        const LiveProcess p = c.proc.build();
        SCOPED_TRACE(p.executable());
        EXPECT_EQ(Texts::stopEnabled(p, false), !c.restriction);
        // A running action disables the button whether or not the process itself is restricted.
        EXPECT_FALSE(Texts::stopEnabled(p, true));
        if (c.restriction) {
            // The restriction replaces the page's own wording, so both pages give the same reason.
            EXPECT_EQ(Texts::stopTooltip(p, LivePage::ports), *c.restriction);
            EXPECT_EQ(Texts::stopTooltip(p, LivePage::agents), *c.restriction);
        }
    }
    // Without a restriction the tooltip depends on the page: agents are reviewed together with
    // their children, while the ports page speaks of releasing ports.
    const LiveProcess free = Proc{.pid = 300, .name = "vite"}.build();
    EXPECT_EQ(Texts::stopTooltip(free, LivePage::agents), "Review this agent and its observed children before stopping them.");
    EXPECT_EQ(Texts::stopTooltip(free, LivePage::ports), "Review this process before stopping it and releasing its ports.");
    EXPECT_EQ(Texts::stopLabel(free), "Review stop for vite, PID 300");
    // The agent label takes precedence over the process name, so the button says "Codex" and not
    // "node".
    EXPECT_EQ(Texts::stopLabel(labelled("node", "Codex")), "Review stop for Codex, PID 42");
}

TEST(ProcessRowTexts, Monograms) {
    struct Case {
        std::string name;
        std::optional<std::string> agent;
        const char* monogram;
    };
    for (const Case& c : std::vector<Case>{{"zsh", {}, "ZS"},
                                           {"node", "Codex", "CO"},
                                           {"x", {}, "X"},
                                           {"stra\u00dfe", {}, "ST"},
                                           {"\u00dfx", {}, "SSX"},
                                           {"e\u0301clair", {}, "E\u0301C"},
                                           // Punctuation and symbols are passed over while a letter or digit follows.
                                           {"x-auto", {}, "XA"},
                                           {"(sd-pam)", {}, "SD"},
                                           {"kworker/0:1", {}, "KW"},
                                           {"1password", {}, "1P"},
                                           {"-x", {}, "X"},
                                           {"\u00ab\u00e9t\u00e9\u00bb", {}, "\u00c9T"},
                                           {"\U0001F600\U0001F680x", {}, "X"},
                                           // A name of nothing else keeps its first two characters.
                                           {"--", {}, "--"},
                                           {"\U0001F600\U0001F680", {}, "\U0001F600\U0001F680"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts::monogram(labelled(c.name, c.agent)), c.monogram);
    }
}

TEST(ProcessRowTexts, ContextMenuItemsAndClipboard) {
    using Action = Texts::Action;
    // Reduces the items to their actions, so a single comparison checks both which items are
    // present and their order.
    const auto actions = [](const std::vector<Texts::MenuItem>& items) {
        std::vector<Action> out;
        for (const auto& item : items) out.push_back(item.action);
        return out;
    };
    // Has a folder, an executable and a port, so each optional menu item appears. Its child makes
    // the family larger than the process itself.
    const LiveProcess full = Proc{.pid = 321, .directory = "/home/me/site", .ports = {test::tcp(5173, "::1")}}.build();
    const LiveProcess child = Proc{.pid = 322, .parent = 321}.build();
    const auto items = Texts::menu(full, {&full, &child});
    EXPECT_EQ(actions(items), (std::vector<Action>{Action::copyPid, Action::copyProjectPath, Action::openProjectFolder,
                                                   Action::revealExecutable, Action::copyEndpoints, Action::stopProcess,
                                                   Action::stopFamily}));
    // The title and the label are separate texts that differ in case and, for the family stop
    // below, must not be taken for one another.
    EXPECT_EQ(items[0].title, "copy pid");
    EXPECT_EQ(items[0].label, "Copy PID");
    EXPECT_EQ(items[5].title, "stop this process\u2026");
    EXPECT_EQ(items[6].label, "Review family stop\u2026");
    // The divider sets the stop items apart from the harmless copy and open items before them.
    EXPECT_TRUE(items[5].dividerBefore);
    EXPECT_TRUE(items[5].enabled && items[6].enabled);
    EXPECT_EQ(Texts::clipboardText(Action::copyPid, full), "321");
    EXPECT_EQ(Texts::clipboardText(Action::copyProjectPath, full), "/home/me/site");
    // The copied endpoint carries its transport and the IPv6 brackets, in the same form as the
    // endpoint lines.
    EXPECT_EQ(Texts::clipboardText(Action::copyEndpoints, full), "TCP [::1]:5173");

    // Without folder, executable or ports those items go; a restricted process keeps its stop items, disabled
    // unless some family member may be stopped.
    const LiveProcess bare = Proc{.pid = 400, .uid = test::someoneElse(), .executable = ""}.build();
    // Belongs to the current user by default, unlike its parent, so it is the one member of that
    // family that may be stopped.
    const LiveProcess ownChild = Proc{.pid = 401, .parent = 400}.build();
    auto restricted = Texts::menu(bare, {&bare});
    EXPECT_EQ(actions(restricted), (std::vector<Action>{Action::copyPid, Action::stopProcess, Action::stopFamily}));
    EXPECT_FALSE(restricted[1].enabled);
    EXPECT_FALSE(restricted[2].enabled);
    // Only the family list differs from the call before. The added child enables the family stop,
    // while the stop of the restricted process itself stays disabled.
    restricted = Texts::menu(bare, {&bare, &ownChild});
    EXPECT_FALSE(restricted[1].enabled);
    EXPECT_TRUE(restricted[2].enabled);
}

} // namespace
} // namespace pv
