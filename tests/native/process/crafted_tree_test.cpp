// The procfs reader against crafted proc trees: exact parsing, unreadable files, races and malformed text.

#include "proc_tree.hpp"
#include "pv_proc_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pv::native {
namespace {

using test::ProcTree;

constexpr uint64_t startTicks = 5000;

// Boot time plus ticks, both in microseconds, using the reader's own tick rate. At 100 ticks a
// second, 5000 ticks are 50,000,000 microseconds. Multiplying before dividing keeps the part below
// a second.
uint64_t expectedStart(const ProcReader& reader, uint64_t ticks = startTicks) {
    return ProcTree::bootSeconds * 1000000ULL + ticks * 1000000ULL / reader.ticksPerSecond();
}

// Device and inode of the ns file together identify a network namespace. The third member is set
// to true only when stat succeeded, so a failure is not mistaken for a known namespace.
SocketTable::Namespace ownNamespace() {
    struct stat st {};
    SocketTable::Namespace ns;
    if (stat("/proc/self/ns/net", &st) == 0) ns = {st.st_dev, st.st_ino, true};
    return ns;
}

TEST(StatParsing, TakesTheNameUpToTheLastParenthesis) {
    // A process can put spaces and parentheses into its own name, so the later fields can be found
    // only from the last closing parenthesis. With "x) S 1 2 3", stopping at the first one would
    // give state S and parent 1 instead of T and 7.
    for (const std::string name : {"plain", "with space", "a) (b", ")", "((", "x) S 1 2 3", ""}) {
        // The numbers all differ, so a field taken from a neighbouring column shows up as a
        // mismatch.
        const std::string line = ProcTree::statLine(42, name, 'T', 7, 34817, 11, 22, 333, 44);
        StatFields f;
        ASSERT_TRUE(parseStat(line, f)) << name;
        EXPECT_EQ(f.name, name);
        EXPECT_EQ(f.state, 'T') << name;
        EXPECT_EQ(f.ppid, 7) << name;
        EXPECT_EQ(f.ttyNr, 34817) << name;
        EXPECT_EQ(f.utimeTicks, 11u) << name;
        EXPECT_EQ(f.stimeTicks, 22u) << name;
        EXPECT_EQ(f.startTicks, 333u) << name;
        EXPECT_EQ(f.rssPages, 44u) << name;
    }
}

TEST(StatParsing, RejectsMalformedLines) {
    const std::string good = ProcTree::statLine(42, "ok", 'S', 1, 0, 1, 2, 3, 4);
    // Several entries keep the layout of a good line and break one spot: a state of two letters, a
    // word for the parent id, a negative start time, or one too large for 64 bits. The last has
    // its closing parenthesis before the opening one.
    const std::vector<std::string> bad = {
        "",
        "42 ok S 1 100 100 0",                                      // no parentheses
        "42 (ok S 1 100 100 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3 0 4", // no closing parenthesis
        good.substr(0, good.find(" 3 10000000")),                   // cut before the start time
        "42 (ok) SS 1 100 100 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3 0 4",
        "42 (ok) S x 100 100 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3 0 4",
        "42 (ok) S 1 100 100 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 -3 0 4",
        "42 (ok) S 1 100 100 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 99999999999999999999999 0 4",
        ") 42 (ok S 1 100 100 0 -1 0 0 0 0 0 1 2 0 0 20 0 1 0 3 0 4",
    };
    for (const auto& line : bad) {
        StatFields f;
        EXPECT_FALSE(parseStat(line, f)) << line;
    }
}

TEST(StatParsing, SplitsTokensAtSpacesAndStopsAtTheLineEnd) {
    // Each token in turn; a newline ends the line, so what follows it is never a token of it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"  12  345 6 ", {"12", "345", "6"}},
        {"1 2\n3 4", {"1", "2"}},
        {"\n5", {}},
        {"x\ty z", {"x\ty", "z"}},
    };
    for (const auto& [text, expected] : cases) {
        // nextToken returns the next token and moves rest past it; an empty token means the line
        // is used up, which ends the loop. Only spaces separate, so the tab in "x\ty" stays inside
        // its token.
        std::string_view rest = text;
        std::vector<std::string> tokens;
        for (std::string_view token = nextToken(rest); !token.empty(); token = nextToken(rest))
            tokens.emplace_back(token);
        EXPECT_EQ(tokens, expected) << text;
    }
    std::string_view atEnd = "7\n8";
    EXPECT_EQ(nextToken(atEnd), "7");
    // The newline stays in rest, so further calls keep returning nothing until the caller steps
    // over it.
    EXPECT_EQ(atEnd, "\n8");
}

TEST(StatusParsing, ReadsUidAndPrivateMemory) {
    StatusFields s;
    ASSERT_TRUE(parseStatus(ProcTree::statusText("x", 1000, 2048, 512), s));
    EXPECT_EQ(s.realUid, 1000u);
    EXPECT_EQ(s.effectiveUid, 1000u);
    EXPECT_TRUE(s.hasRssAnon);
    // The file states memory in kB and the fields hold bytes, hence the factor of 1024.
    EXPECT_EQ(s.rssAnonBytes, 2048u * 1024);
    EXPECT_EQ(s.vmSwapBytes, 512u * 1024);

    // s still holds the values of the previous parse, so the cleared flags below also show that
    // parseStatus resets them.
    ASSERT_TRUE(parseStatus("Name:\tk\nUid:\t5\t0\t0\t0\n", s)); // a kernel thread: no memory lines
    EXPECT_EQ(s.realUid, 5u);
    EXPECT_EQ(s.effectiveUid, 0u);
    EXPECT_FALSE(s.hasRssAnon);
    EXPECT_FALSE(s.hasVmSwap);

    // The Uid line is required and must hold at least two numbers: no line, a word in place of a
    // number, and a single number each fail.
    EXPECT_FALSE(parseStatus("Name:\tx\nGid:\t0\t0\n", s));
    EXPECT_FALSE(parseStatus("Uid:\tabc\t0\n", s));
    EXPECT_FALSE(parseStatus("Uid:\t1\n", s));
    // Memory lines are optional, so a bad one just leaves its flag unset while the parse succeeds.
    // The first has the wrong unit and the second a number that does not fit in 64 bits.
    ASSERT_TRUE(parseStatus("Uid:\t1\t1\t1\t1\nRssAnon:\t12 MB\nVmSwap:\t99999999999999999999 kB\n", s));
    EXPECT_FALSE(s.hasRssAnon);
    EXPECT_FALSE(s.hasVmSwap);
}

TEST(SmallParsers, IoStatmAndBootTime) {
    IoFields io;
    ASSERT_TRUE(parseIo(ProcTree::ioText(4096, 8192), io));
    EXPECT_EQ(io.readBytes, 4096u);
    EXPECT_EQ(io.writeBytes, 8192u);
    // Both counters are required and neither may be negative; half a pair is a failure, not a
    // zero.
    EXPECT_FALSE(parseIo("read_bytes: 1\n", io));
    EXPECT_FALSE(parseIo("read_bytes: 1\nwrite_bytes: -2\n", io));

    uint64_t pages = 0;
    ASSERT_TRUE(parseStatmResident("1000 250 30 1 0 90 0\n", pages));
    EXPECT_EQ(pages, 250u);
    EXPECT_FALSE(parseStatmResident("1000\n", pages));
    // Anonymous pages are the second column less the third, resident minus shared: 250 - 30 = 220.
    ASSERT_TRUE(parseStatmAnonymous("1000 250 30 1 0 90 0\n", pages));
    EXPECT_EQ(pages, 220u);
    EXPECT_FALSE(parseStatmAnonymous("1000 250\n", pages));
    // The parser has to fail here, because the unsigned subtraction 30 - 250 would wrap to a huge
    // page count.
    EXPECT_FALSE(parseStatmAnonymous("1000 30 250 1 0 90 0\n", pages)); // more shared than resident

    uint64_t boot = 0;
    ASSERT_TRUE(parseBootTime("cpu 1 2\nbtime 1700000000\nprocesses 3\n", boot));
    EXPECT_EQ(boot, 1700000000u);
    // The key must match as a whole word; a longer one that merely begins with btime is another
    // key.
    EXPECT_FALSE(parseBootTime("cpu 1 2\nbtimex 5\n", boot));
    EXPECT_FALSE(parseBootTime("btime \n", boot));

    // 12345 ticks at 100 a second are 123.45 seconds.
    EXPECT_EQ(startMicrosFromTicks(1700000000, 12345, 100), 1700000000000000ULL + 123450000ULL);
    // A rate that does not divide evenly: 7 ticks at 3 a second are 2 whole seconds and 1 tick,
    // and that tick is 333333 microseconds, rounded down.
    EXPECT_EQ(startMicrosFromTicks(10, 7, 3), 10000000ULL + 2000000ULL + 333333ULL);
}

TEST(ProtectedExecutables, CoverSystemFolders) {
    for (const char* path : {"/System/Library/x", "/usr/libexec/x", "/usr/sbin/sshd", "/sbin/init",
                             "/usr/lib/systemd/systemd", "/lib/systemd/systemd-journald"})
        EXPECT_TRUE(isProtectedExecutable(path)) << path;
    // Whole folders are matched from the root, so /usr/sbinx and /usr/local/sbin do not fall under
    // /usr/sbin, and a relative path matches nothing. The empty path is not protected here;
    // signalRefusal turns it down separately.
    for (const char* path : {"", "/usr/bin/bash", "/usr/local/sbin/x", "usr/sbin/x", "/usr/sbinx"})
        EXPECT_FALSE(isProtectedExecutable(path)) << path;
}

TEST(CraftedTree, ReadsACompleteRecord) {
    ProcTree tree;
    const uint32_t me = getuid();
    tree.addProcess(100, "editor", me, 1);
    tree.write("100/stat", ProcTree::statLine(100, "editor", 'T', 1, 34817, 150, 50, startTicks, 300));
    // The kernel appends " (deleted)" to the link target once the file is gone from disk. The
    // reader strips it, so the path stays comparable with the one seen before.
    tree.link("100/exe", "/usr/bin/editor (deleted)");
    ProcReader reader(tree.root(), false);
    ASSERT_TRUE(reader.hasBootTime());

    PVProcessInfo info;
    ASSERT_EQ(reader.readProcess(100, info), 1);
    EXPECT_EQ(info.pid, 100);
    EXPECT_EQ(info.ppid, 1);
    EXPECT_EQ(info.uid, me);
    EXPECT_EQ(info.startMicros, expectedStart(reader));
    // 150 user and 50 system ticks make 200. At 100 ticks a second each is 10,000,000 nanoseconds,
    // 2 seconds in all.
    EXPECT_EQ(info.cpuNanos, 200u * (1000000000ULL / reader.ticksPerSecond()));
    EXPECT_EQ(info.residentBytes, 300u * reader.pageSize());
    EXPECT_EQ(info.hasRusage, 1);
    // The footprint is private resident memory plus swap, so memory that was swapped out still
    // counts.
    EXPECT_EQ(info.footprintBytes, (2048u + 512u) * 1024);
    EXPECT_EQ(info.diskReadBytes, 4096u);
    EXPECT_EQ(info.diskWrittenBytes, 8192u);
    EXPECT_EQ(info.hasControllingTerminal, 1);
    EXPECT_EQ(info.isSuspended, 1);
    EXPECT_STREQ(info.name, "editor");
    EXPECT_STREQ(info.path, "/usr/bin/editor");
    EXPECT_STREQ(info.cwd, "/home/someone/project");
}

TEST(CraftedTree, PartialReadingsOfOtherUsersAndUnreadableFiles) {
    ProcTree tree;
    // Any id but the caller's own will do, since these processes are only files in the tree.
    const uint32_t other = getuid() + 4242;
    tree.addProcess(200, "daemon", other);
    tree.remove("200/io");
    tree.remove("200/exe");
    tree.write("200/stat", ProcTree::statLine(200, "daemon", 'S', 1, -1, 1, 1, startTicks, 10));
    ProcReader reader(tree.root(), false);

    PVProcessInfo info;
    ASSERT_EQ(reader.readProcess(200, info), 1);
    EXPECT_EQ(info.uid, other);
    // Missing usage data does not fail the read: the flag goes to 0 and the footprint and disk
    // numbers are 0 with it. A caller has to check the flag before taking such a zero as a
    // measurement.
    EXPECT_EQ(info.hasRusage, 0);
    EXPECT_EQ(info.footprintBytes, 0u);
    EXPECT_EQ(info.diskReadBytes, 0u);
    EXPECT_EQ(info.hasControllingTerminal, 0); // -1 is the no-device value
    EXPECT_STREQ(info.path, "");
    EXPECT_STREQ(info.cwd, ""); // never read for another user's process
}

TEST(CraftedTree, CompletesCutNamesFromExecutableOrArgv0) {
    ProcTree tree;
    const uint32_t me = getuid();
    const std::string cut = "very-long-progr"; // 15 bytes, as the kernel keeps it
    tree.addProcess(10, cut, me);
    // A name of 15 bytes may have been cut, so the reader looks for a longer one that begins with
    // it. Here the executable's file name does.
    tree.link("10/exe", "/opt/tools/very-long-program-name");
    tree.addProcess(11, cut, me);
    tree.link("11/exe", "/usr/bin/python3");
    // python3 does not begin with the cut name, so the file name in argv[0] is tried next. The
    // arguments are separated by NUL bytes, and the text after the first NUL plays no part.
    tree.write("11/cmdline", std::string("/opt/very-long-program-script") + '\0' + "arg" + '\0');
    tree.addProcess(12, cut, me);
    tree.link("12/exe", "/usr/bin/python3");
    // Neither the executable nor argv[0] begins with the cut name, so the 15 bytes are kept as
    // they are.
    tree.write("12/cmdline", std::string("python3") + '\0');
    tree.addProcess(13, "short", me);
    tree.link("13/exe", "/usr/bin/shortened-name");
    tree.addProcess(14, "", me);
    ProcReader reader(tree.root(), false);

    PVProcessInfo info;
    ASSERT_EQ(reader.readProcess(10, info), 1);
    EXPECT_STREQ(info.name, "very-long-program-name");
    ASSERT_EQ(reader.readProcess(11, info), 1);
    EXPECT_STREQ(info.name, "very-long-program-script");
    ASSERT_EQ(reader.readProcess(12, info), 1);
    EXPECT_STREQ(info.name, "very-long-progr");
    ASSERT_EQ(reader.readProcess(13, info), 1);
    EXPECT_STREQ(info.name, "short"); // not cut: kept as the kernel gives it
    ASSERT_EQ(reader.readProcess(14, info), 1);
    EXPECT_STREQ(info.name, ""); // naming an unnamed process is the caller's business
}

// The identity reading (what the agent hook's ancestor search reads) gives exactly the full reading's
// parent, start time and texts, for one's own and another user's processes, cut names included.
TEST(CraftedTree, IdentityReadingAgreesWithTheFullOne) {
    ProcTree tree;
    const uint32_t me = getuid();
    tree.addProcess(100, "editor", me, 7);
    tree.link("100/exe", "/usr/bin/editor (deleted)");
    tree.addProcess(200, "daemon", me + 4242);
    tree.remove("200/exe");
    const std::string cut = "very-long-progr";
    tree.addProcess(10, cut, me);
    tree.link("10/exe", "/opt/tools/very-long-program-name");
    tree.addProcess(11, cut, me);
    tree.link("11/exe", "/usr/bin/python3");
    tree.write("11/cmdline", std::string("/opt/very-long-program-script") + '\0' + "arg" + '\0');
    tree.addProcess(12, "zombie", me, 1, startTicks, 'Z');
    ProcReader reader(tree.root(), false);

    // 12 is a zombie and 999 has no folder, so these two check that both readings refuse alike;
    // the loop then skips their fields.
    for (const int pid : {100, 200, 10, 11, 12, 999}) {
        SCOPED_TRACE(pid);
        PVProcessInfo info;
        ProcessIdentity identity;
        const int32_t read = reader.readProcess(pid, info);
        ASSERT_EQ(reader.readIdentity(pid, identity), read);
        if (read == 0) continue;
        EXPECT_EQ(identity.pid, info.pid);
        EXPECT_EQ(identity.ppid, info.ppid);
        EXPECT_EQ(identity.startMicros, info.startMicros);
        EXPECT_STREQ(identity.name, info.name);
        EXPECT_STREQ(identity.path, info.path);
        EXPECT_STREQ(identity.cwd, info.cwd);
    }
    // Fixed values are checked as well, because mere agreement would also hold if both readings
    // were wrong in the same way.
    ProcessIdentity identity;
    ASSERT_EQ(reader.readIdentity(11, identity), 1);
    EXPECT_STREQ(identity.name, "very-long-program-script");
    ASSERT_EQ(reader.readIdentity(200, identity), 1);
    EXPECT_STREQ(identity.cwd, "");
}

TEST(CraftedTree, RefusesIncompleteOrMalformedProcesses) {
    ProcTree tree;
    const uint32_t me = getuid();
    tree.addProcess(1, "nostatus", me);
    tree.remove("1/status");
    tree.addProcess(2, "zombie", me, 1, startTicks, 'Z');
    tree.addProcess(3, "garbage", me);
    tree.write("3/stat", "3 (garbage) S 1 2 3 not numbers at all\n");
    tree.addProcess(4, "binary", me);
    // The explicit length of 16 carries the text past its NUL byte; without it the string would
    // end after "bin".
    tree.write("4/stat", std::string("4 (bin\0ary) S\n\xff\xfe", 16));
    tree.addProcess(5, "huge", me);
    // Far longer than a real stat line and without any closing parenthesis, so there is no end of
    // the name to find.
    tree.write("5/stat", std::string(100000, '('));
    tree.addProcess(6, "baduid", me);
    tree.write("6/status", "Name:\tbaduid\nUid:\t-1\t-1\n");
    ProcReader reader(tree.root(), false);

    PVProcessInfo info;
    // 7 has no folder, and 0 and -5 cannot be the id of a process. The zombie, 2, is refused
    // although its files are well formed.
    for (int pid : {1, 2, 3, 4, 5, 6, 7, 0, -5})
        EXPECT_EQ(reader.readProcess(pid, info), 0) << pid;
}

TEST(CraftedTree, WithoutBootTimeNothingReads) {
    ProcTree tree;
    // Without a btime line the start ticks cannot be turned into a point in time. The start time
    // tells one user of a process id from the next, so the reader refuses even a process whose
    // files are complete.
    tree.write("stat", "cpu 1 2 3\n");
    tree.addProcess(10, "x", getuid());
    ProcReader reader(tree.root(), false);
    EXPECT_FALSE(reader.hasBootTime());
    PVProcessInfo info;
    EXPECT_EQ(reader.readProcess(10, info), 0);
}

// One change to the tree, made by applyHook in the gap between the reader's two looks at a
// process. The tree is borrowed, and the action has to stay alive during the read because the
// reader is given only a pointer to it.
struct HookAction {
    const ProcTree* tree;
    std::string file;
    std::string text; // empty: remove the file
};

// context is the pointer handed to setBetweenReadsHook, so it must point to a HookAction. The
// second argument goes unused, as the action already names its file.
void applyHook(void* context, int32_t) {
    const auto* action = static_cast<const HookAction*>(context);
    if (action->text.empty())
        action->tree->remove(action->file);
    else
        action->tree->write(action->file, action->text);
}

TEST(CraftedTree, SecondReadingGuardsAgainstReuseAndExit) {
    ProcTree tree;
    const uint32_t me = getuid();
    tree.addProcess(300, "worker", me);
    ProcReader reader(tree.root(), false);
    PVProcessInfo info;

    // The id now belongs to a process that started later.
    HookAction reused{&tree, "300/stat",
                      ProcTree::statLine(300, "worker", 'S', 1, 0, 1, 1, startTicks + 1, 1)};
    // One tick of difference is enough: the id matches but the start time does not, so facts about
    // two processes are never mixed in one record.
    reader.setBetweenReadsHook(applyHook, &reused);
    EXPECT_EQ(reader.readProcess(300, info), 0);

    // The process vanished between the two readings.
    tree.addProcess(301, "worker", me);
    HookAction vanished{&tree, "301/stat", ""};
    reader.setBetweenReadsHook(applyHook, &vanished);
    EXPECT_EQ(reader.readProcess(301, info), 0);

    // It exited and is a zombie by the second reading.
    tree.addProcess(302, "worker", me);
    // The start time is unchanged in this case, so it is the state Z alone that makes the reader
    // refuse.
    HookAction died{&tree, "302/stat", ProcTree::statLine(302, "worker", 'Z', 1, 0, 1, 1, startTicks, 0)};
    reader.setBetweenReadsHook(applyHook, &died);
    EXPECT_EQ(reader.readProcess(302, info), 0);

    // It was stopped meanwhile: the suspended flag comes from the second reading.
    tree.addProcess(303, "worker", me);
    // Linux shows a lower-case t while a tracer holds the process; it counts as suspended just as
    // T does.
    HookAction stopped{&tree, "303/stat", ProcTree::statLine(303, "worker", 't', 1, 0, 1, 1, startTicks, 1)};
    reader.setBetweenReadsHook(applyHook, &stopped);
    ASSERT_EQ(reader.readProcess(303, info), 1);
    EXPECT_EQ(info.isSuspended, 1);
}

TEST(CraftedTree, Presence) {
    ProcTree tree;
    tree.addProcess(400, "alive", getuid());
    tree.addProcess(401, "zombie", getuid(), 1, startTicks, 'Z');
    tree.addProcess(402, "unreadable", getuid());
    tree.remove("402/stat");
    ProcReader reader(tree.root(), false);
    const uint64_t start = expectedStart(reader);

    // The answers are 1 for this very instance, 0 for gone or replaced, and -1 for cannot tell. A
    // caller must not treat -1 as gone.
    EXPECT_EQ(reader.presence(400, start), 1);
    EXPECT_EQ(reader.presence(400, start + 1), 0); // replaced by another instance
    EXPECT_EQ(reader.presence(401, start), 0);     // exited, not yet collected
    EXPECT_EQ(reader.presence(402, start), -1);    // there, but cannot tell which instance
    EXPECT_EQ(reader.presence(499, start), 0);     // no folder
    // A start time of 0 and ids below 1 name no instance, so the answer is -1 and not 0.
    EXPECT_EQ(reader.presence(400, 0), -1);
    EXPECT_EQ(reader.presence(0, start), -1);
    EXPECT_EQ(reader.presence(-3, start), -1);
}

TEST(CraftedTree, ListsProcessIdsInOrder) {
    ProcTree tree;
    // Added out of order, with lengths that tell numeric order from text order, in which 1000
    // would come first.
    for (int pid : {30, 4, 1000, 7})
        tree.addProcess(pid, "p", getuid());
    // Folders whose names are not all digits are no processes, and neither is 0, so none of these
    // three may appear in the list.
    tree.write("self/x", "");
    tree.write("12abc/x", "");
    tree.write("0/x", "");
    ProcReader reader(tree.root(), false);
    // The leftover 99 shows that listPids replaces what the vector held and does not append to it.
    std::vector<int32_t> pids{99};
    ASSERT_TRUE(reader.listPids(pids));
    EXPECT_EQ(pids, (std::vector<int32_t>{4, 7, 30, 1000}));
    // A missing root returns false, which keeps a failed listing apart from an empty one.
    EXPECT_FALSE(ProcReader(tree.path("missing"), false).listPids(pids));
}

TEST(CraftedTree, SignalChecksInOrder) {
    ProcTree tree;
    const uint32_t me = getuid();
    tree.addProcess(500, "app", me);
    tree.addProcess(501, "nopath", me);
    tree.remove("501/exe");
    tree.addProcess(502, "sshd", me);
    tree.link("502/exe", "/usr/sbin/sshd");
    tree.addProcess(503, "journald", me);
    tree.link("503/exe", "/lib/systemd/systemd-journald");
    tree.addProcess(504, "other", me + 1);
    ProcReader reader(tree.root(), false);
    const uint64_t start = expectedStart(reader);
    PVProcessInfo scratch;

    // 0 lets the signal through, 70 means the process is not the one the caller named, 1 that its
    // executable is protected or unknown, and 3 that there is no such process.
    EXPECT_EQ(reader.signalRefusal(500, start, me, scratch), 0);
    EXPECT_EQ(reader.signalRefusal(500, start + 10, me, scratch), 70);
    EXPECT_EQ(reader.signalRefusal(504, start, me, scratch), 70); // the user differs
    // Without a path it cannot be ruled out that the executable is protected, so an unknown one is
    // refused like a protected one.
    EXPECT_EQ(reader.signalRefusal(501, start, me, scratch), 1);
    EXPECT_EQ(reader.signalRefusal(502, start, me, scratch), 1);
    EXPECT_EQ(reader.signalRefusal(503, start, me, scratch), 1);
    EXPECT_EQ(reader.signalRefusal(599, start, me, scratch), 3);
}

// Text socket tables: hex addresses as the kernel prints them on a little-endian machine.
const char* tcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// Builds one row in the kernel's layout: the local address is the second column, the state the
// fourth and the inode the tenth. The other columns are filler.
std::string tcpLine(const std::string& local, const std::string& state, uint64_t inode) {
    return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  1000 0 " +
           std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

TEST(CraftedTree, PortsMatchDescriptorsAgainstTheSocketTable) {
    ProcTree tree;
    // An IPv4 address is printed as one little-endian word, so its bytes read backwards: 0100007F
    // is 7F 00 00 01, or 127.0.0.1. The port is in normal order, 1F90 being 8080. State 0A is
    // listening and 01 connected.
    tree.write("net/tcp", std::string(tcpHeader) + tcpLine("0100007F:1F90", "0A", 1001) + // 127.0.0.1:8080
                              tcpLine("00000000:0050", "0A", 1002) +                      // 0.0.0.0:80
                              tcpLine("0100007F:1F91", "01", 1003) +                      // connected
                              "garbage line\n" + tcpLine("ZZZZZZZZ:0050", "0A", 1009));
    // An IPv6 address is four such words, each reversed on its own: the last one, 01000000,
    // becomes 00000001, which gives ::1.
    tree.write("net/tcp6", std::string(tcpHeader) +
                               tcpLine("00000000000000000000000001000000:1F90", "0A", 1004) + // [::1]:8080
                               tcpLine("00000000000000000000000000000000:0016", "0A", 1005)); // [::]:22
    tree.write("net/udp", std::string(tcpHeader) + tcpLine("00000000:14E9", "07", 1006) +     // 0.0.0.0:5353
                              tcpLine("0100007F:0000", "07", 1007));                          // port 0
    tree.write("net/udp6", std::string(tcpHeader) + tcpLine("0000000000000000FFFF00000100007F:0035", "07",
                                                            1008)); // ::ffff:127.0.0.1:53
    const SocketTable sockets = SocketTable::fromTextTables(tree.path("net"), ownNamespace());
    ASSERT_TRUE(sockets.complete);
    // Six of the ten rows stay. The connected socket, the garbage line, the row with the
    // unreadable address and the one with port 0 are dropped, and none of them makes the table
    // incomplete.
    EXPECT_EQ(sockets.size(), 6u);

    tree.addProcess(600, "server", getuid());
    uint64_t fd = 3;
    // 1001 is held twice but reported once, and 77777 is in no table and is passed over without
    // marking the list short.
    for (uint64_t inode : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1001, 77777})
        tree.link("600/fd/" + std::to_string(fd++), "socket:[" + std::to_string(inode) + "]");
    tree.link("600/fd/0", "/dev/null");
    // This has the inode number of a listening socket but is a pipe, so matching on the number
    // alone would be wrong.
    tree.link("600/fd/1", "pipe:[1001]");
    ProcReader reader(tree.root(), false);

    PVPort ports[16];
    int32_t incomplete = 0;
    const int32_t n = reader.ports(600, sockets, ports, 16, &incomplete);
    EXPECT_EQ(incomplete, 0);
    ASSERT_EQ(n, 6);
    std::vector<std::string> seen;
    for (int i = 0; i < n; ++i)
        seen.push_back(std::to_string(ports[i].protocol) + " " + ports[i].address + " " +
                       std::to_string(ports[i].port) + " " + std::to_string(ports[i].loopback));
    // Sorted because the order of the ports depends on how the descriptors are scanned. 6 and 17
    // are the protocol numbers of TCP and UDP.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"17 0.0.0.0 5353 0", "17 127.0.0.1 53 1", "6 0.0.0.0 80 0",
                                              "6 127.0.0.1 8080 1", "6 :: 22 0", "6 ::1 8080 1"}));

    // Capacity reached: exactly that many records, and the list is marked short.
    incomplete = 0;
    EXPECT_EQ(reader.ports(600, sockets, ports, 2, &incomplete), 2);
    EXPECT_EQ(incomplete, 1);
    // Cleared before each call so that a flag left by the previous one cannot pass for this one's
    // result.
    incomplete = 0;
    // A null buffer is allowed with a capacity of 0, and the flag still tells that ports were left
    // out.
    EXPECT_EQ(reader.ports(600, sockets, nullptr, 0, &incomplete), 0);
    EXPECT_EQ(incomplete, 1);

    // No socket: nothing, and nothing short about it.
    tree.addProcess(601, "quiet", getuid());
    incomplete = 0;
    EXPECT_EQ(reader.ports(601, sockets, ports, 16, &incomplete), 0);
    EXPECT_EQ(incomplete, 0);
}

TEST(CraftedTree, PortsMarkedIncompleteWhenTheyMayBeShort) {
    ProcTree tree;
    tree.write("net/tcp", std::string(tcpHeader) + tcpLine("0100007F:1F90", "0A", 1001));
    // A table with nothing but its header is complete; that differs from a missing one, which is
    // tried at the end.
    tree.write("net/tcp6", tcpHeader);
    tree.write("net/udp", tcpHeader);
    tree.write("net/udp6", tcpHeader);
    const SocketTable sockets = SocketTable::fromTextTables(tree.path("net"), ownNamespace());
    ASSERT_TRUE(sockets.complete);

    tree.addProcess(700, "nofds", getuid());
    // With no descriptor folder the sockets cannot be listed, so the 0 ports are marked as
    // possibly short.
    tree.remove("700/fd");
    tree.addProcess(701, "elsewhere", getuid());
    tree.write("netns-file", "another namespace");
    // A plain file can stand for another namespace, because its device and inode differ from those
    // of the real one.
    tree.link("701/ns/net", tree.path("netns-file"));
    tree.link("701/fd/3", "socket:[1001]");
    tree.addProcess(702, "nons", getuid());
    // Without the ns link the reader cannot tell whether the table applies. It still reports the
    // match and sets the flag, whereas a namespace known to differ yields nothing.
    tree.remove("702/ns");
    tree.link("702/fd/3", "socket:[1001]");
    ProcReader reader(tree.root(), false);

    PVPort ports[4];
    int32_t incomplete = 0;
    EXPECT_EQ(reader.ports(700, sockets, ports, 4, &incomplete), 0);
    EXPECT_EQ(incomplete, 1);
    incomplete = 0;
    EXPECT_EQ(reader.ports(701, sockets, ports, 4, &incomplete), 0); // never another namespace's sockets
    EXPECT_EQ(incomplete, 1);
    incomplete = 0;
    EXPECT_EQ(reader.ports(702, sockets, ports, 4, &incomplete), 1); // cannot tell the namespace
    EXPECT_EQ(incomplete, 1);
    incomplete = 0;
    // A process without a folder is marked too, so 0 ports is not taken to mean that it has none.
    EXPECT_EQ(reader.ports(799, sockets, ports, 4, &incomplete), 0);
    EXPECT_EQ(incomplete, 1);

    // A table that could not be read in full makes every list possibly short.
    tree.remove("net/udp6");
    const SocketTable partial = SocketTable::fromTextTables(tree.path("net"), ownNamespace());
    EXPECT_FALSE(partial.complete);
    tree.addProcess(703, "fine", getuid());
    tree.link("703/fd/3", "socket:[1001]");
    incomplete = 0;
    // The TCP match is still found in the tables that were read. The flag is set because a port
    // listed only in the missing udp6 table would go unnoticed.
    EXPECT_EQ(reader.ports(703, partial, ports, 4, &incomplete), 1);
    EXPECT_EQ(incomplete, 1);
}

} // namespace
} // namespace pv::native
