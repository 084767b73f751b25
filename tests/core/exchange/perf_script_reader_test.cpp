/*
 * Feeds perf script text, from recorded fixtures and from strings built in place, to the reader
 * and checks the threads, stacks, weights and units that come out. In the text each sample is a
 * header followed by its frames, leaf first; in the result the outermost call comes first, and
 * equal stacks of a thread are merged with their weights added. Refused input is compared by
 * message. Where a limit is tested, generated text sits on the last accepted size and then one
 * past it. The remaining tests cover the choice of reader by content.
 */
#include "exchange/profile_importer.hpp"
#include "exchange/profile_readers.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace pv {
namespace {

using Frames = std::vector<std::string>;

// Opened in binary mode so that the bytes reach the reader as stored, with no change to line
// endings.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PV_FIXTURES_DIR) + "/exchange/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns both outcomes into a string, so one table can hold accepted and refused input. An
// exception of another type is not caught and fails the test.
std::string message(std::string_view text) {
    try {
        profile_readers::perfScript(text);
    } catch (const ProfileImportError& e) {
        return e.what();
    }
    return "(accepted)";
}

// How much weight each distinct stack of a thread carries.
std::map<Frames, double> weightsByStack(const ImportedThread& thread) {
    std::map<Frames, double> weights;
    // Adds instead of assigning, so the sums are right even if a stack appears twice. That would
    // hide a missing merge, which is why tests also check the size of stacks.
    for (const StackObservation& stack : thread.stacks)
        weights[stack.frames()] += stack.weight();
    return weights;
}

// Expected stacks run from the outermost call to the leaf, the reverse of the lines in the
// recording.
const Frames hotPath{"__libc_start_call_main", "main", "hot_outer", "hot_inner", "spin_leaf"};
const Frames randomRead{"__libc_start_call_main",
                        "main",
                        "read",
                        "entry_SYSCALL_64_after_hwframe [kernel]",
                        "do_syscall_64 [kernel]",
                        "ksys_read [kernel]",
                        "vfs_read [kernel]",
                        "get_random_bytes_user [kernel]",
                        "chacha_block_generic [kernel]",
                        "chacha_permute [kernel]"};
const Frames workerPath{"start_thread", "worker_main", "cool_path", "spin_leaf"};

// The recording of perf_hot_functions.c, read through the importer's own file road.
TEST(PerfScriptReader, ReadsARecordingOfTheProgramWithKnownHotFunctions) {
    // Goes through ProfileImporter::read with a path, while most other tests pass text, so opening
    // the file and choosing the reader are covered here too.
    const ImportedProfile profile =
        ProfileImporter::read(std::string(PV_FIXTURES_DIR) + "/exchange/perf_script_hot_functions.txt");
    EXPECT_EQ(profile.format, "Linux perf samples");
    // cpu-clock counts nanoseconds, shown as milliseconds: 100 samples a second are 10 ms each.
    EXPECT_EQ(profile.unit, "milliseconds");
    EXPECT_EQ(profile.limitation, ImportedProfile::limitationText);
    EXPECT_EQ(profile.recordedAtText, "704.207017 s to 704.734688 s on perf's clock (not a date)");
    ASSERT_EQ(profile.threads.size(), 2u);

    const ImportedThread& main = profile.threads[0];
    // The default layout gives thread ids only, so nothing tells which thread is the process's main one.
    EXPECT_EQ(main.name, "perf_hot_functi 20347");
    EXPECT_FALSE(main.isMain);
    EXPECT_EQ(main.unit, "milliseconds");
    // 30 samples in 4 different stacks, each stack once with the samples' periods added up, in the order of
    // their first sample.
    ASSERT_EQ(main.stacks.size(), 4u);
    EXPECT_EQ(main.stacks[0].frames(), hotPath);
    EXPECT_EQ(main.stacks[0].weight(), 15 * 10.0);
    EXPECT_EQ(main.totalWeight(), 30 * 10.0);
    // The two stacks looked up here hold 15 + 12 = 27 of the 30 samples. The other three samples
    // lie in the remaining two stacks and are covered only by the total of 300 ms.
    const auto weights = weightsByStack(main);
    EXPECT_EQ(weights.at(hotPath), 15 * 10.0);
    EXPECT_EQ(weights.at(randomRead), 12 * 10.0);

    const ImportedThread& worker = profile.threads[1];
    EXPECT_EQ(worker.name, "pv-worker 20350");
    EXPECT_FALSE(worker.isMain);
    EXPECT_EQ(weightsByStack(worker), (std::map<Frames, double>{{workerPath, 7 * 10.0}}));
}

TEST(PerfScriptReader, KnowsTheMainThreadWhenTheFileHasProcessIds) {
    // Both fixtures must give equal stacks, so the ids in the header may change a thread's name
    // and role but nothing else.
    const ImportedProfile plain = ProfileImporter::parse(fixture("perf_script_hot_functions.txt"));
    const ImportedProfile withPids = ProfileImporter::parse(fixture("perf_script_hot_functions_pid.txt"));
    ASSERT_EQ(withPids.threads.size(), 2u);
    // The name shows process id and thread id. They are equal for a process's main thread on
    // Linux, so 20347/20347 is main and 20347/20350 is not.
    EXPECT_EQ(withPids.threads[0].name, "perf_hot_functi 20347/20347");
    EXPECT_TRUE(withPids.threads[0].isMain);
    EXPECT_EQ(withPids.threads[1].name, "pv-worker 20347/20350");
    EXPECT_FALSE(withPids.threads[1].isMain);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(withPids.threads[i].stacks, plain.threads[i].stacks);
}

// One sample under each header layout perf script writes.
TEST(PerfScriptReader, ReadsEveryHeaderLayout) {
    struct Case {
        std::string header;
        std::string thread;
        bool isMain;
        std::string unit;
        double weight;
    };
    // The clock events have their period divided by a million: 5025125 ns becomes 5.025125 ms.
    // Other events keep the raw period and use the event name as unit, so cycles:u keeps its
    // modifier and sched:sched_switch its colon, while the text after the event is ignored. The
    // CPU number in brackets never becomes part of the thread name, but a space inside a command
    // name such as "Web Content" does.
    const std::vector<Case> cases{
        {"hot  9735   394.217947:    5025125 cpu-clock: ", "hot 9735", false, "milliseconds", 5.025125},
        {"cc1plus 12895 [001]   497.324179:   10101010 cpu-clock: ", "cc1plus 12895", false, "milliseconds",
         10.10101},
        {"         swapper     0 [000]   497.330679:   10101010 task-clock: ", "swapper 0", false,
         "milliseconds", 10.10101},
        {"Web Content 1234/1234 [002] 12.000001: 250000 cycles:u: ", "Web Content 1234/1234", true,
         "cycles:u", 250000},
        {"Web Content  1234/1240   12.000001123:  7 instructions: ", "Web Content 1234/1240", false,
         "instructions", 7},
        {"hot 9735 394.217947: 1 sched:sched_switch: prev_comm=hot prev_pid=9735 prev_prio=120 ==> "
         "next_comm=x",
         "hot 9735", false, "sched:sched_switch", 1},
        // Without periods every sample counts once.
        {"hot 9735 394.217947: cpu-clock: ", "hot 9735", false, "samples", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The same single frame follows each header, so a difference in the result can come only
        // from the header.
        const std::string text = c.header + "\n\t            11a2 spin_leaf+0x29 (/tmp/hot)\n\n";
        ASSERT_TRUE(profile_readers::looksLikePerfScript(text));
        const ImportedProfile profile = profile_readers::perfScript(text);
        EXPECT_EQ(profile.unit, c.unit);
        ASSERT_EQ(profile.threads.size(), 1u);
        EXPECT_EQ(profile.threads[0].name, c.thread);
        EXPECT_EQ(profile.threads[0].isMain, c.isMain);
        ASSERT_EQ(profile.threads[0].stacks.size(), 1u);
        EXPECT_DOUBLE_EQ(profile.threads[0].stacks[0].weight(), c.weight);
        EXPECT_EQ(profile.threads[0].stacks[0].frames(), Frames{"spin_leaf"});
    }
}

TEST(PerfScriptReader, NamesEachFrameBySymbolMarkingKernelFrames) {
    // The offset after the plus sign is dropped, while spaces, colons and parentheses that belong
    // to a C++ symbol stay. An unknown symbol gets the file name of its object where there is one,
    // without the folder. The last row shows the cut at 120 characters: the prefix has 38, so 82
    // of the 120 x's remain and the offset is gone.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"\t            11a2 spin_leaf+0x29 (/tmp/hot)", "spin_leaf"},
        {"\tffffffff8172a49a vfs_read+0x35a ([kernel.kallsyms])", "vfs_read [kernel]"},
        // A module's frame: the object is the module, the address says kernel.
        {"\tffffffffc0a1b2c3 nft_do_chain+0x1a ([nf_tables])", "nft_do_chain [kernel]"},
        {"\tffffffffc0a1b2c3 [unknown] ([unknown])", "[unknown] [kernel]"},
        {"\t    7f44a20f2ad7 [unknown] ([unknown])", "[unknown]"},
        {"\t          101a07 [unknown] (/usr/lib/x86_64-linux-gnu/libc.so.6)", "[unknown] (libc.so.6)"},
        {"\t    7ffd4a3f2a10 __vdso_clock_gettime+0x30 ([vdso])", "__vdso_clock_gettime"},
        {"\t          4011d6 std::vector<int, std::allocator<int> >::push_back(int const&)+0x26 "
         "(/home/u/app)",
         "std::vector<int, std::allocator<int> >::push_back(int const&)"},
        {"\t          4011d6 operator new(unsigned long) (/usr/lib/libstdc++.so.6)",
         "operator new(unsigned long)"},
        {"        4011d6 main+0x5 (/a)", "main"},
        {"\t          4011d6 main", "main"},
        {"\t          4011d6 (/a)", "[unknown] (a)"},
        {"\t          4011d6 a_name_longer_than_the_cleaned_length_" + std::string(120, 'x') + "+0x1 (/a)",
         "a_name_longer_than_the_cleaned_length_" + std::string(120 - 38, 'x')},
    };
    for (const auto& [line, name] : cases) {
        SCOPED_TRACE(line);
        // The header is followed at once by the frame and no blank line closes the sample, so the
        // end of the text has to do it.
        const ImportedProfile profile =
            profile_readers::perfScript("a 1 1.000001: 1 cpu-clock:\n" + line + "\n");
        ASSERT_EQ(profile.threads[0].stacks.size(), 1u);
        EXPECT_EQ(profile.threads[0].stacks[0].frames(), Frames{name});
    }
}

TEST(PerfScriptReader, CountsEverySampleOnceWhenEventsAreMixed) {
    // Cycles and instructions cannot be added up, so the periods 250000 and 30 are ignored and
    // each sample weighs 1. Thread 1 has the same stack under both events and ends with one stack
    // of weight 2. In thread 2, g is printed first and is therefore the leaf.
    const std::string text = "a 1 1.000001: 250000 cycles:\n\t1 f (/a)\n\n"
                             "a 1 1.000002: 30 instructions:\n\t1 f (/a)\n\n"
                             "a 2 1.000003: 250000 cycles:\n\t1 g (/a)\n\t2 f (/a)\n";
    const ImportedProfile profile = profile_readers::perfScript(text);
    EXPECT_EQ(profile.unit, "samples");
    ASSERT_EQ(profile.threads.size(), 2u);
    ASSERT_EQ(profile.threads[0].stacks.size(), 1u);
    EXPECT_EQ(weightsByStack(profile.threads[0]), (std::map<Frames, double>{{{"f"}, 2}}));
    EXPECT_EQ(weightsByStack(profile.threads[1]), (std::map<Frames, double>{{{"f", "g"}, 1}}));
    EXPECT_EQ(profile.recordedAtText, "1.000001 s to 1.000003 s on perf's clock (not a date)");
}

TEST(PerfScriptReader, ReadsWindowsLineEndingsAndPerfsHeaderCommentsAlike) {
    const std::string plain = fixture("perf_script_hot_functions.txt");
    std::string crlf;
    // Each line feed gains a carriage return; a reader that kept it would end up with changed
    // frame or event names.
    for (char c : plain)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string commented =
        "# ========\n# captured on    : Fri Dec 18 10:12:24 2026\n# ========\n#\n" + plain;
    const ImportedProfile expected = profile_readers::perfScript(plain);
    for (const std::string& text : {crlf, commented}) {
        ASSERT_TRUE(profile_readers::looksLikePerfScript(text));
        const ImportedProfile profile = profile_readers::perfScript(text);
        EXPECT_EQ(profile.threads, expected.threads);
        EXPECT_EQ(profile.recordedAtText, expected.recordedAtText);
    }
}

// Makes text of a chosen size for the limit tests. Thread ids count up from 1 or all stay 1, and
// each sample has the same frames f0, f1 and so on, so adding samples adds no new frame names.
std::string samples(std::size_t count, std::size_t depth, bool distinctThreads) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "a " + std::to_string(distinctThreads ? i + 1 : 1) + " 1.5: 1 cpu-clock:\n";
        for (std::size_t d = 0; d < depth; ++d)
            text += "\t1 f" + std::to_string(d) + " (/a)\n";
        text += "\n";
    }
    return text;
}

// Samples whose frames all have names of their own, 500 a sample.
std::string differentFrames(std::size_t count) {
    std::string text;
    for (std::size_t name = 0; name < count; ++name) {
        // A new sample starts every 500 names to stay below the 512 frames allowed in one stack.
        // Otherwise that limit would refuse the text before the one on different frames is
        // reached.
        if (name % 500 == 0) text += "\na 1 1.5: 1 cpu-clock:\n";
        text += "\t1 n" + std::to_string(name) + " (/a)\n";
    }
    return text;
}

TEST(PerfScriptReader, RefusesWhatItCannotReadWithItsOwnMessage) {
    const std::string noFrames = "a 1 1.5: 1 cpu-clock:  4011d6 main+0x5 (/a)\n               b     2 1.6: 1 "
                                 "cpu-clock:  97106 f+0x5e6 (/b)\n";
    const std::string notFound = std::string(profile_readers::noProfileFound);
    const std::string junk = "perf: some warning\n";
    // Nine samples of ten lines each, every one followed by a line of another kind.
    std::string tenPercent = samples(9, 9, false);
    // The samples make 9 × 10 = 90 lines and the loop adds 9 odd ones; blank lines do not count.
    // The stray frame in the table belongs to no sample and is odd as well, giving 10 in 100,
    // exactly the tenth allowed. One more makes 11 in 101 and is refused. The search resumes after
    // the inserted spot, so each gap is filled once.
    for (std::size_t at = tenPercent.find("\n\n"); at != std::string::npos;
         at = tenPercent.find("\n\n", at + 2))
        tenPercent.insert(at + 2, junk);
    // The rows come in pairs around a limit: a period of 10^15 is accepted and one more is
    // refused, as with 512 and 513 frames, 100,000 and 100,001 names, and 128 and 129 threads. A
    // change to a limit in the reader needs both rows of its pair changed.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"no header at all", notFound},
        {"\t1 f (/a)\n", notFound},
        // Recorded without -g: headers with the sampled address on the same line, no frame lines.
        {noFrames, "These perf samples have no call graphs. Record with perf record -g, then save "
                   "perf script > file.txt."},
        {"a 1 1.5: 0 cpu-clock:\n\t1 f (/a)\n", "A sample's period is invalid."},
        {"a 1 1.5: 1000000000000001 cpu-clock:\n\t1 f (/a)\n", "A sample's period is invalid."},
        {"a 1 1.5: 1000000000000000 cpu-clock:\n\t1 f (/a)\n", "(accepted)"},
        {samples(1, 512, false), "(accepted)"},
        {samples(1, 513, false), "A sampled stack has more than 512 frames."},
        {differentFrames(100'000), "(accepted)"},
        {differentFrames(100'001), "More than 100,000 different frames."},
        {samples(128, 1, true), "(accepted)"},
        {samples(129, 1, true), "Too many threads."},
        // One line in ten that is neither a header nor a frame is skipped; more refuses the file.
        {tenPercent + "\t1 stray (/a)\n", "(accepted)"},
        {tenPercent + "\t1 stray (/a)\n" + junk,
         "Too many lines are neither perf script sample headers nor their frames."},
    };
    for (const auto& [text, expected] : cases) {
        // Only the start of the text is shown on failure, since some rows are very long.
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_EQ(message(text), expected);
    }
}

TEST(PerfScriptReader, RefusesMoreThanTwoHundredThousandSamples) {
    // These samples share one thread and one stack and would merge into a single entry, so the
    // limit counts samples as they are read, not the stacks that are kept.
    EXPECT_EQ(message(samples(200'000, 1, false)), "(accepted)");
    EXPECT_EQ(message(samples(200'001, 1, false)), "Too many stack observations.");
}

TEST(PerfScriptReader, DropsASampleWithALineThatIsNoFrame) {
    // The second sample is dropped whole: neither g before the bad line nor f after it leaves any
    // weight. The bad line is 1 in 14 that are not blank, within the tenth allowed, so the file
    // itself is still read.
    const std::string text = "a 1 1.5: 1 cycles:\n\t1 f (/a)\n\n"
                             "a 1 1.6: 1 cycles:\n\t1 g (/a)\n\tnot a frame\n\t2 f (/a)\n\n"
                             "a 1 1.7: 1 cycles:\n\t1 h (/a)\n\n"
                             "a 1 1.8: 1 cycles:\n\t1 h (/a)\n\n"
                             "a 1 1.9: 1 cycles:\n\t1 h (/a)\n\n"
                             "a 1 2.0: 1 cycles:\n\t1 h (/a)\n\n";
    const ImportedProfile profile = profile_readers::perfScript(text);
    EXPECT_EQ(weightsByStack(profile.threads[0]), (std::map<Frames, double>{{{"f"}, 1}, {{"h"}, 4}}));
}

// parse() gets text without a file name, so the content alone has to decide the format.
TEST(PerfScriptReader, IsChosenByContentAmongTheOtherFormats) {
    EXPECT_EQ(ProfileImporter::parse(fixture("perf_script_hot_functions_pid.txt")).format,
              "Linux perf samples");
    EXPECT_EQ(ProfileImporter::parse(fixture("sample_report.txt")).format, "Apple Sample Process");
    EXPECT_EQ(ProfileImporter::parse(fixture("sampled_profile.speedscope.json")).format,
              "Sampled speedscope");
    EXPECT_FALSE(profile_readers::looksLikePerfScript(fixture("sample_report.txt")));
    try {
        // Dates, times and colons make log lines look a little like sample headers, yet they must
        // end in the general message that no profile was found, not in one about perf.
        ProfileImporter::parse("2026-12-18 10:00:01 service started\n2026-12-18 10:00:02 ready\n");
        ADD_FAILURE() << "a log was read as a profile";
    } catch (const ProfileImportError& e) {
        EXPECT_EQ(std::string(e.what()), profile_readers::noProfileFound);
    }
}

} // namespace
} // namespace pv
