/*
 * Checks the values and text rules that describe a process: its identity, its listening ports, its
 * catalogue row, the application folder around it, the agent it belongs to and the reason it may
 * not be stopped. Most tests run a table of inputs against expected results and share no state
 * with each other. The last ones build whole process records, where several of these rules are
 * applied together at construction.
 */
#include "common/text.hpp"
#include "common/user_folders.hpp"
#include "process/agent_identity.hpp"
#include "process/listening_port.hpp"
#include "process/live_process.hpp"
#include "process/process_catalog.hpp"
#include "process/process_identity.hpp"
#include "process/process_understanding.hpp"
#include "process/stop_result.hpp"
#include "pv_process.h"

#include <gtest/gtest.h>

#include <set>

#include <cstring>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace pv {
namespace {

// Fills in what a test does not care about. The default name and path match no catalogue row,
// agent or restriction, so a test sees only the effect of the values it passes.
LiveProcess makeProcess(int32_t pid, uint64_t started, uint32_t uid, std::string name = "tool",
                        std::string executable = "/usr/bin/tool", std::vector<ListeningPort> ports = {}) {
    return LiveProcess(ProcessIdentity{pid, started}, 1, uid, std::move(name), std::move(executable), "", 1.5,
                       4096, false, false, std::move(ports), false, std::nullopt, std::nullopt, std::nullopt);
}

TEST(ProcessIdentity, JsonFormIsStrict) {
    const ProcessIdentity id{4242, 1797394771330000ULL};
    EXPECT_EQ(json::write(id.toJson()), R"({"pid":4242,"started":1797394771330000})");
    // The order of the keys does not matter, and an unknown key is ignored whatever its value.
    EXPECT_EQ(ProcessIdentity::fromJson(json::parse(R"({"started":1797394771330000,"pid":4242,"x":[1]})")),
              id);
    // The start time must survive up to the largest unsigned 64-bit value, which a detour through
    // a double would round. A negative pid is accepted at this level.
    EXPECT_EQ(json::decode<ProcessIdentity>(json::parse(R"({"pid":-1,"started":18446744073709551615})")),
              (ProcessIdentity{-1, UINT64_MAX}));

    // Each text breaks one rule: a missing key, a null, a string, a negative start time, a
    // fraction, or an array in place of the object. 2147483648 is one more than a signed 32-bit
    // pid can hold, and it must be refused rather than wrapped.
    for (const char* bad : {R"({"pid":1})", R"({"started":1})", R"({"pid":null,"started":1})",
                            R"({"pid":"1","started":1})", R"({"pid":1,"started":-1})",
                            R"({"pid":2147483648,"started":1})", R"({"pid":1.5,"started":1})", R"([1,2])"}) {
        EXPECT_THROW(json::decode<ProcessIdentity>(json::parse(bad)), JsonDecodeError) << bad;
    }
}

TEST(ProcessIdentity, ReusedIdIsADifferentKey) {
    const ProcessIdentity first{100, 1000}, reused{100, 2000};
    EXPECT_NE(first, reused);
    // Three insertions leave two elements: the last equals the first, while the same pid with
    // another start time stays separate.
    std::unordered_set<ProcessIdentity> set{first, reused, ProcessIdentity{100, 1000}};
    EXPECT_EQ(set.size(), 2u);
    std::unordered_map<ProcessIdentity, int> map{{first, 1}};
    EXPECT_FALSE(map.contains(reused));
}

TEST(ListeningPort, DerivedTexts) {
    const ListeningPort v6{8080, "TCP", "::1", true};
    const ListeningPort v4{8080, "TCP", "127.0.0.1", true};
    const ListeningPort any{5353, "UDP", "0.0.0.0", false};
    // The endpoint puts an IPv6 address in brackets to set it apart from the port. The id does
    // not, so "::1" gives "TCP:::1:8080".
    EXPECT_EQ(v6.endpoint(), "[::1]:8080");
    EXPECT_EQ(v4.endpoint(), "127.0.0.1:8080");
    EXPECT_EQ(any.id(), "UDP:0.0.0.0:5353");
    EXPECT_EQ(v6.id(), "TCP:::1:8080");
    EXPECT_EQ(v4.scope(), "Localhost");
    EXPECT_EQ(any.scope(), "Non-loopback bind");
    // The two ports differ only in their address, so this shows that the address takes part in the
    // hash.
    EXPECT_NE(std::hash<ListeningPort>{}(v6), std::hash<ListeningPort>{}(v4));

    // Starts from a valid record and then changes one field at a time, so each refusal below has a
    // single cause.
    PVPort probe{};
    probe.port = 53;
    probe.protocol = 17;
    probe.loopback = 1;
    std::strcpy(probe.address, "127.0.0.53");
    EXPECT_EQ(ListeningPort::fromProbe(probe), (ListeningPort{53, "UDP", "127.0.0.53", true}));
    probe.protocol = 6;
    EXPECT_EQ(ListeningPort::fromProbe(probe)->transport, "TCP");
    // A protocol other than the two above gives no port at all, rather than one with an unnamed
    // transport.
    probe.protocol = 132;
    EXPECT_FALSE(ListeningPort::fromProbe(probe));
    // Set back to an accepted protocol, so that only the address can cause the next refusal.
    probe.protocol = 6;
    // Filling the whole array leaves no zero byte, and reading it as a C string would run past its
    // end.
    std::memset(probe.address, 'x', sizeof probe.address); // not terminated
    EXPECT_FALSE(ListeningPort::fromProbe(probe));
}

TEST(ProcessCatalog, MatchesLinuxDaemonsInSystemFoldersOnly) {
    // Turns a missing row into "-", so that matches and refusals fit in one table.
    const auto name = [](std::string_view path) -> std::string {
        const auto entry = ProcessCatalog::match(path);
        return entry ? std::string(entry->name) : std::string("-");
    };
    // The whole path counts, not just the file name: the folder must be a system one, the case
    // must agree, and "." or ".." components or a doubled leading slash are refused instead of
    // being resolved.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"/usr/lib/systemd/systemd-journald", "systemd-journald"},
        {"/lib/systemd/systemd-logind", "systemd-logind"},
        {"/usr/sbin/sshd", "sshd"},
        {"/usr/bin/pipewire", "pipewire"},
        {"/usr/libexec/gvfsd", "gvfsd"},
        {"/usr/lib/xorg/Xorg", "Xorg"},
        {"/usr/lib/polkit-1/polkitd", "polkitd"},
        {"/sbin/wpa_supplicant", "wpa_supplicant"},
        {"/usr/sbin/sshd/", "sshd"}, // a trailing slash adds no component
        // Anyone may put a file of any name in these.
        {"/usr/local/sbin/sshd", "-"},
        {"/home/ana/bin/sshd", "-"},
        {"/opt/tool/bin/pipewire", "-"},
        {"sshd", "-"},
        {"//usr/sbin/sshd", "-"},
        {"/usr/sbin/../../home/ana/sshd", "-"},
        {"/usr/sbin/./sshd", "-"},
        {"/usr/sbin/SSHD", "-"},
        {"/usr/sbin/", "-"},
        {"", "-"},
        // The daemons of the platform the catalogue was first written for are no rows here: Debian's routing
        // daemon is called bird too.
        {"/usr/sbin/bird", "-"},
        {"/usr/sbin/launchd", "-"},
        {"/System/Library/CoreServices/lsd", "-"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(name(path), expected) << path;

    const auto journald = ProcessCatalog::match("/usr/lib/systemd/systemd-journald");
    ASSERT_TRUE(journald);
    EXPECT_EQ(journald->category, "System logging");
    EXPECT_EQ(journald->source(), "systemd-journald(8) \u00B7 catalog v2");
    // A row documented by a project instead of a manual page shows that text in the same place,
    // followed by the same catalogue version.
    EXPECT_EQ(ProcessCatalog::match("/usr/bin/wireplumber")->source(),
              "WirePlumber documentation \u00B7 catalog v2");

    // Every row: a unique name, a category, one sentence, and a manual page "name(section)" or a project's
    // documentation.
    std::set<std::string_view> names;
    for (const auto& entry : ProcessCatalog::entries()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_FALSE(entry.category.empty()) << entry.name;
        // One sentence means a full stop at the end and no full stop followed by a space before
        // it.
        EXPECT_TRUE(entry.role.ends_with('.') && entry.role.find(". ") == std::string_view::npos) << entry.name;
        // For "systemd-journald(8)" the last character is the closing bracket and the third from
        // the end the opening one. The size check comes first, so the index cannot wrap below zero
        // and at least one character of a name is required.
        const bool page = entry.manual.size() > 3 && entry.manual.ends_with(')') &&
                          entry.manual[entry.manual.size() - 3] == '(';
        EXPECT_TRUE(page || entry.manual.ends_with(" documentation")) << entry.name;
        // The lookup must return this very row, so a new row whose name is already taken, or whose
        // name does not match under /usr/bin, fails here.
        EXPECT_EQ(ProcessCatalog::match("/usr/bin/" + std::string(entry.name)), entry);
        // The diagnosis knows the file indexers by the catalogue's rows: whole, or as the kernel cuts them.
        const bool indexer = entry.category == ProcessCatalog::fileIndexing;
        EXPECT_EQ(ProcessCatalog::isFileIndexer(entry.name), indexer) << entry.name;
        // The kernel keeps 15 characters of a process name, so "baloo_file_extractor" arrives as
        // "baloo_file_extr". The check works both ways: no other row may be taken for an indexer
        // once its name is cut.
        EXPECT_EQ(ProcessCatalog::isFileIndexer(entry.name.substr(0, 15)), indexer) << entry.name;
    }
    // GNOME's and KDE's indexers, old and new, under the folders their packages use.
    for (const char* path : {"/usr/libexec/tracker-miner-fs-3", "/usr/libexec/tracker-extract-3",
                             "/usr/libexec/tracker-miner-fs", "/usr/libexec/tracker-extract",
                             "/usr/libexec/localsearch-3", "/usr/libexec/localsearch-extractor-3", "/usr/bin/baloo_file",
                             "/usr/lib/x86_64-linux-gnu/libexec/baloo_file_extractor"}) {
        const auto entry = ProcessCatalog::match(path);
        ASSERT_TRUE(entry) << path;
        EXPECT_EQ(entry->category, ProcessCatalog::fileIndexing) << path;
    }
}

TEST(ProcessUnderstanding, OutermostBundle) {
    // The first component ending in ".app" wins, so a helper nested in Xcode.app belongs to
    // Xcode.app. Something must follow that component, because the bundle itself is not a program
    // inside it. Doubled slashes are collapsed, while relative paths and paths with ".." give
    // nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/Applications/Mail.app/Contents/MacOS/Mail", "/Applications/Mail.app"},
        {"/Applications/Mail.app", std::nullopt},
        {"/Applications/Mail.app/", std::nullopt},
        {"/Applications/Xcode.app/Contents/Developer/Helper.app/Contents/MacOS/Helper",
         "/Applications/Xcode.app"},
        {"//Applications//Mail.app//Contents/MacOS/Mail", "/Applications/Mail.app"},
        {"Applications/Mail.app/Contents/MacOS/Mail", std::nullopt},
        {"/Applications/Mail.app/Contents/../MacOS/Mail", std::nullopt},
        {"/Applications/Mail.APP/Contents/MacOS/Mail", std::nullopt},
        {"/x/.app/bin", "/x/.app"},
        {"/usr/bin/bash", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ProcessUnderstanding::appPath(path), expected) << path;
}

TEST(AgentIdentity, LabelsByProgramNameAndClaudeVersionFiles) {
    const std::string home = "/home/dev";
    // Fixes the home folder, so the results do not depend on who runs the test.
    const auto label = [&](std::string_view exe, std::string_view name) {
        return AgentIdentity::label(exe, name, home).value_or("-");
    };
    // The executable's file name is compared without regard to case, and it is enough even when
    // the process calls itself something else.
    EXPECT_EQ(label("/usr/local/bin/Codex", "node"), "Codex");
    // Here the executable is only the interpreter, so the process name decides.
    EXPECT_EQ(label("/usr/bin/node", "claude"), "Claude");
    EXPECT_EQ(label("/usr/bin/node", "CURSOR-AGENT"), "Cursor CLI");
    EXPECT_EQ(label("/opt/gemini", "x"), "Gemini CLI");
    // Neither the file name nor the process name mentions the agent; the label comes from the
    // folder below the home folder together with a file name that looks like a version.
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions/2.0.14", "2.0.14"), "Claude");
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions/2..0.14.", "x"),
              "Claude"); // empty pieces dropped
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions/\u0664.\u0661.\u0663", "x"),
              "Claude"); // Arabic-Indic
    // Two numeric pieces are not enough, whereas "2..0.14." above still has three once the empty
    // ones are dropped.
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions/2.0", "x"), "-");
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions/latest", "x"), "-");
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions/2.0.14a", "x"), "-");
    // The folder must match as a whole component; "versions2" merely begins with the same text.
    EXPECT_EQ(label("/home/dev/.local/share/claude/versions2/2.0.14", "x"), "-");
    EXPECT_EQ(label("/opt/tools/2.0.14", "x"), "-");
    EXPECT_EQ(label("", ""), "-");
    // A trailing slash on the home folder must not produce a doubled slash that breaks the
    // comparison.
    EXPECT_EQ(
        AgentIdentity::label("/home/dev/.local/share/claude/versions/1.2.3", "x", "/home/dev/").value_or("-"),
        "Claude");

    // The one-argument form uses this user's home folder.
    ASSERT_FALSE(UserFolders::home().empty());
    EXPECT_EQ(
        AgentIdentity::label(UserFolders::home() + "/.local/share/claude/versions/3.1.4", "x"),
        "Claude");
}

TEST(AgentIdentity, TheScriptAnInterpreterRuns) {
    struct Case {
        const char* executable;
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> script;
    };
    // The script is the first argument after the interpreter that is neither an option nor the
    // "run" of bun and deno; for "python3 -m aider" it is the module name. A version suffix as in
    // "python3.11" still counts as the interpreter, but a longer word such as "pythonista" does
    // not.
    const Case cases[] = {
        {"/usr/bin/node", "node", {"node", "/usr/local/bin/gemini", "-p", "hi"}, "/usr/local/bin/gemini"},
        {"/usr/bin/node",
         "node",
         {"/usr/bin/node", "--max-old-space-size=12051", "/usr/local/bin/gemini", "--yolo"},
         "/usr/local/bin/gemini"},
        {"/usr/bin/nodejs", "nodejs", {"nodejs", "/opt/bin/gemini"}, "/opt/bin/gemini"},
        {"/home/u/.bun/bin/bun", "bun", {"bun", "run", "--silent", "/w/gemini"}, "/w/gemini"},
        {"/usr/bin/deno", "deno", {"deno", "run", "-A", "gemini"}, "gemini"},
        {"/usr/bin/python3.11", "python3", {"python3", "-m", "aider"}, "aider"},
        {"/usr/bin/python3.11",
         "python3",
         {"python3", "/home/u/.local/bin/aider", "--yes"},
         "/home/u/.local/bin/aider"},
        // The name alone says interpreter when the executable cannot be read.
        {"", "node", {"node", "/usr/local/bin/gemini"}, "/usr/local/bin/gemini"},
        // No script, or no interpreter.
        {"/usr/bin/node", "node", {"node"}, std::nullopt},
        {"/usr/bin/node", "node", {"node", "--inspect"}, std::nullopt},
        {"/usr/bin/node", "node", {}, std::nullopt},
        {"/usr/bin/bash", "bash", {"bash", "/usr/local/bin/gemini"}, std::nullopt},
        {"/usr/bin/pythonista", "pythonista", {"pythonista", "gemini"}, std::nullopt},
        {"/opt/bin/codex", "codex", {"codex", "exec"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.executable) + " " + c.name);
        const auto script = AgentIdentity::interpretedScript(c.executable, c.name, c.arguments);
        // Converts the result to an optional string, so that both sides have the same type and
        // compare by content.
        EXPECT_EQ(script ? std::optional<std::string>(*script) : std::nullopt, c.script);
    }
}

TEST(Text, LowercasedAndNumeric) {
    EXPECT_EQ(text::lowercased("CoDeX"), "codex");
    // Lowercasing reaches beyond ASCII.
    EXPECT_EQ(text::lowercased("\u00C9COLE"), "\u00E9cole");
    EXPECT_TRUE(text::isAllNumeric("0123"));
    EXPECT_TRUE(text::isAllNumeric("\u00BD\u2167")); // one half, Roman numeral eight
    // An empty text counts as numeric, so a caller that needs at least one digit has to test for
    // emptiness itself.
    EXPECT_TRUE(text::isAllNumeric(""));
    EXPECT_FALSE(text::isAllNumeric("12a"));
    // A byte that is not valid UTF-8 makes the text non-numeric instead of being skipped.
    EXPECT_FALSE(text::isAllNumeric("\xFF"));
}

TEST(LiveProcess, DerivesItsFactsAtConstruction) {
    // The ports are given unsorted and with one duplicate. The record keeps three: the TCP ones
    // first, 80 before 443, then UDP, although 53 is the lowest number.
    const LiveProcess p = makeProcess(500, 1, getuid(), "", "/Applications/Tool.app/Contents/MacOS/codex",
                                      {{80, "TCP", "0.0.0.0", false},
                                       {53, "UDP", "127.0.0.1", true},
                                       {80, "TCP", "0.0.0.0", false},
                                       {443, "TCP", "::", false}});
    EXPECT_EQ(p.name(), ""); // kept as given: naming an unnamed process is the sampler's business
    // The name is empty, so the label can only come from the file name "codex" in the path.
    EXPECT_EQ(p.agent(), "Codex");
    EXPECT_EQ(p.appPath(), "/Applications/Tool.app");
    EXPECT_FALSE(p.catalog());
    ASSERT_EQ(p.ports().size(), 3u);
    EXPECT_EQ(p.ports()[0].id(), "TCP:0.0.0.0:80");
    // The four colons are the address "::" between the two separators of the id.
    EXPECT_EQ(p.ports()[1].id(), "TCP::::443");
    EXPECT_EQ(p.ports()[2].id(), "UDP:127.0.0.1:53");

    LiveProcess copy = p;
    // Replacing the ports later removes duplicates just as construction does.
    copy.setPorts({{9, "UDP", "::1", true}, {9, "UDP", "::1", true}});
    copy.setPortsIncomplete(true);
    EXPECT_EQ(copy.ports().size(), 1u);
    EXPECT_TRUE(copy.portsIncomplete());
    EXPECT_EQ(p.ports().size(), 3u); // a plain value: the original is untouched

    const LiveProcess daemon = makeProcess(77, 1, getuid(), "systemd", "/usr/lib/systemd/systemd");
    ASSERT_TRUE(daemon.catalog());
    EXPECT_EQ(daemon.catalog()->category, "Service manager");
    EXPECT_FALSE(daemon.agent());

    const StopResult result{daemon, "Sent", true, Date::fromUnix(1000)};
    EXPECT_EQ(result.process.id().pid, 77);
}

TEST(LiveProcess, StopRestriction) {
    const uint32_t me = getuid();
    struct Case {
        int32_t pid;
        uint32_t uid;
        std::string executable;
        std::optional<std::string_view> expected;
    };
    // The order of the checks shows where several apply: the test's own pid under /usr/sbin
    // reports that it is being monitored, not that it is protected. An unknown executable counts
    // as protected, so a process that cannot be identified is not offered for stopping.
    const std::vector<Case> cases = {
        {1, me, "/usr/bin/tool", "System or another user's process"},
        {0, me, "/usr/bin/tool", "System or another user's process"},
        {900, me + 1, "/usr/bin/tool", "System or another user's process"},
        {getpid(), me, "/usr/sbin/x", "PulseVorix is monitoring this process"},
        {900, me, "/usr/sbin/cupsd", "Protected system process"},
        {900, me, "/System/Library/x", "Protected system process"},
        {900, me, "/lib/systemd/systemd", "Protected system process"},
        {900, me, "", "Protected system process"},
        {900, me, "/usr/bin/tool", std::nullopt},
    };
    for (const auto& c : cases) {
        const LiveProcess p = makeProcess(c.pid, 1, c.uid, "x", c.executable);
        EXPECT_EQ(p.stopRestriction(), c.expected) << c.pid << " " << c.executable;
        // This depends on the user id alone: pids 0 and 1 under the own user id still count as
        // user processes, although they may not be stopped.
        EXPECT_EQ(p.isUserProcess(), c.uid == me);
    }
}

} // namespace
} // namespace pv
