/*
 * Exercises ProfileImporter through its two entry points: read, which takes a path, and parse,
 * which takes bytes. Refusals are compared by exact text, which importMessage obtains by running
 * an action and turning a ProfileImportError into a string. The read cases use crafted files, a
 * device and a pipe, while the parse cases go from size and encoding over the choice of format to
 * whole fixture documents. A failing system read is expected as std::system_error instead, so that
 * test catches it itself.
 */
#include "exchange/profile_importer.hpp"

#include "crafted_tree.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <system_error>

namespace pv {
namespace {

// One text answers for several causes: too large, empty, a folder, a device and a named pipe. A
// missing path has a message of its own.
constexpr std::string_view notARegularFile =
    "Choose a regular perf script text or sampled speedscope JSON file smaller than 8 MiB.";

// Binary mode keeps the line endings as stored. A fixture that cannot be opened yields an empty
// string, which parse then refuses as an empty profile.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PV_FIXTURES_DIR) + "/exchange/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Other exception types pass through and fail the test, so a system error cannot be mistaken for a
// refusal. The text returned on success equals no expected message, which makes a missing refusal
// show up as a mismatch.
std::string importMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProfileImportError& e) {
        return e.what();
    }
    return "(no error)";
}

std::string readMessage(const std::string& path) {
    return importMessage([&] { ProfileImporter::read(path); });
}

std::string parseMessage(std::string_view bytes) {
    return importMessage([&] { ProfileImporter::parse(bytes); });
}

// A valid speedscope document padded with trailing spaces to exactly `size` bytes.
std::string speedscopeOfSize(std::size_t size) {
    // White space after a JSON document is legal, so the padding changes the size and not the
    // meaning. A size below the document's own length would cut it off and make it invalid.
    std::string doc = R"({"shared":{"frames":[{"name":"f"}]},"profiles":[{"type":"sampled","unit":"none",)"
                      R"("startValue":0,"endValue":1,"samples":[[0]],"weights":[1]}]})";
    doc.resize(size, ' ');
    return doc;
}

TEST(ProfileImporterRead, AcceptsUpToTheCapAndRefusesEverythingElseWithTheSizeMessage) {
    test::CraftedTree tree;
    tree.write("exact.json", speedscopeOfSize(ProfileImporter::maximumBytes));
    tree.write("over.json", speedscopeOfSize(ProfileImporter::maximumBytes + 1));
    tree.write("empty.json", "");
    tree.unreadable("folder");
    // The files above follow the constant, so they would still pass if it changed. This pins it to
    // 8 * 1024 * 1024 = 8,388,608, the 8 MiB that the message promises.
    ASSERT_EQ(ProfileImporter::maximumBytes, 8'388'608u);

    const ImportedProfile exact = ProfileImporter::read(tree.path("exact.json"));
    EXPECT_EQ(exact.format, "Sampled speedscope");
    EXPECT_EQ(readMessage(tree.path("over.json")), notARegularFile);
    EXPECT_EQ(readMessage(tree.path("empty.json")), notARegularFile);
    EXPECT_EQ(readMessage(tree.path("folder")), notARegularFile);
    // The device exists and can be opened, so this refusal comes from what it is and not from a
    // failed open.
    EXPECT_EQ(readMessage("/dev/null"), notARegularFile);
    EXPECT_EQ(readMessage(tree.path("missing.json")), "The selected report could not be opened.");

    // A symbolic link is followed to the file it names.
    std::filesystem::create_symlink(tree.path("exact.json"), tree.path("link.json"));
    EXPECT_EQ(ProfileImporter::read(tree.path("link.json")).threads.size(), 1u);
}

// Opening a pipe for reading normally blocks until some process opens it for writing. Nothing here
// does, so the refusal has to come without that wait.
TEST(ProfileImporterRead, RefusesANamedPipeWithoutWaitingForAWriter) {
    test::CraftedTree tree;
    const std::string fifo = tree.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Run on its own thread: were the open to block, the test would fail instead of hanging the suite.
    auto outcome = std::async(std::launch::async, [&] { return readMessage(fifo); });
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // get() would also rethrow here whatever exception readMessage let through on the other
    // thread.
    EXPECT_EQ(outcome.get(), notARegularFile);
}

TEST(ProfileImporterRead, PassesAFailingReadThroughWithTheSystemsOwnText) {
    // The loopback interface's speed is a regular sysfs file whose read fails with EINVAL.
    const std::string path = "/sys/class/net/lo/speed";
    // The keyword struct is needed because stat names both a type and a function.
    struct stat status {};
    // The file must be regular and report a size of at least 1, or read would refuse it for its
    // kind or size and never reach the failing read.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1)
        GTEST_SKIP() << "no sysfs file that fails to read on this machine";
    try {
        ProfileImporter::read(path);
        ADD_FAILURE() << "the read error was swallowed";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EINVAL);
        // A std::system_error built with an explanatory string puts that string before the
        // message, so equality also shows that no path or prefix was added.
        EXPECT_EQ(std::string(e.what()), std::generic_category().message(EINVAL));
    }
}

// The oversized input starts with a brace and the badly encoded one with a call graph heading, so
// each would reach a reader with another message if the checks came later. In the last input 0xC3
// opens a two-byte UTF-8 sequence, but the parenthesis after it is no continuation byte.
TEST(ProfileImporterParse, ChecksSizeAndEncodingBeforeChoosingAFormat) {
    EXPECT_EQ(parseMessage(""), "The profile is empty or exceeds 8 MiB.");
    EXPECT_EQ(parseMessage(std::string(ProfileImporter::maximumBytes + 1, '{')),
              "The profile is empty or exceeds 8 MiB.");
    EXPECT_EQ(parseMessage("Call graph:\n\xC3("),
              "This importer requires UTF-8 perf script text or sampled speedscope JSON.");
}

// U+2028 is skipped when the reader is chosen, so the brace behind it selects JSON, but the JSON
// parser then rejects the separator. That is why the speedscope message is expected there and not
// the one of the text reader.
TEST(ProfileImporterParse, ChoosesTheReaderByTheFirstCharacterAfterWhiteSpace) {
    const std::string minimal =
        R"({"shared":{"frames":[{"name":"f"}]},"profiles":[{"type":"sampled",)"
        R"("unit":"none","startValue":0,"endValue":1,"samples":[[0]],"weights":[1]}]})";
    EXPECT_EQ(ProfileImporter::parse(" \n\t\r\n" + minimal).format, "Sampled speedscope");
    // Only white space JSON itself allows may stand before the document.
    EXPECT_EQ(parseMessage("\u2028" + minimal).substr(0, 24), "Supported JSON is sample");
    // A top-level array is not speedscope: the text reader refuses it.
    EXPECT_EQ(
        parseMessage("[" + minimal + "]"),
        "No perf script samples found. Record with perf record -g -p <pid>, then save perf script > "
        "file.txt. Raw perf.data, binary traces and arbitrary logs are not supported by this importer.");
}

TEST(ProfileImporterParse, ReadsTheHandWrittenSpeedscopeDocument) {
    const ImportedProfile profile = ProfileImporter::parse(fixture("sampled_profile.speedscope.json"));
    EXPECT_EQ(profile.format, "Sampled speedscope");
    EXPECT_EQ(profile.unit, "milliseconds, none");
    EXPECT_EQ(profile.limitation, ImportedProfile::limitationText);
    EXPECT_EQ(profile.recordedAtText, std::nullopt);
    ASSERT_EQ(profile.threads.size(), 2u);

    const ImportedThread& renderer = profile.threads[0];
    EXPECT_EQ(renderer.name, "CrRendererMain");
    // Containing "Main" is not enough: this name stays unmarked, while "Main Thread" below is
    // marked.
    EXPECT_FALSE(renderer.isMain);
    EXPECT_EQ(renderer.unit, "milliseconds");
    ASSERT_EQ(renderer.stacks.size(), 2u); // the zero-weight sample is skipped
    EXPECT_EQ(renderer.stacks[0].frames(), (std::vector<std::string>{"start", "Symbol unavailable"}));
    EXPECT_EQ(renderer.stacks[1].frames(), (std::vector<std::string>{"start"}));
    EXPECT_EQ(renderer.stacks[1].weight(), 20.5);
    // With 20.5 in the second stack, the first must weigh 10.
    EXPECT_EQ(renderer.totalWeight(), 30.5);

    const ImportedThread& main = profile.threads[1];
    EXPECT_EQ(main.name, "Main Thread");
    EXPECT_TRUE(main.isMain);
    EXPECT_EQ(main.unit, "none");
    ASSERT_EQ(main.stacks.size(), 3u);
    EXPECT_EQ(main.stacks[1].frames(),
              (std::vector<std::string>{"start", "NSApplication run", "CFRunLoopServiceMachPort",
                                        "mach_msg2_trap"}));
    EXPECT_EQ(main.interpretation(), ImportedThread::idleReading);
}

TEST(ProfileImporterParse, ReadsTheHandWrittenSampleReport) {
    const ImportedProfile profile = ProfileImporter::parse(fixture("sample_report.txt"));
    EXPECT_EQ(profile.format, "Apple Sample Process");
    EXPECT_EQ(profile.unit, "observations");
    EXPECT_EQ(profile.recordedAtText, "2026-03-14 09:26:53.589 +0100");
    // The thread after the "Total number in stack" section is never read.
    ASSERT_EQ(profile.threads.size(), 2u);
    EXPECT_EQ(profile.threads[0].name, "Thread_811   DispatchQueue_1: com.apple.main-thread  (serial)");
    EXPECT_TRUE(profile.threads[0].isMain);
    EXPECT_EQ(profile.threads[1].name, "Thread_812: worker");
    EXPECT_FALSE(profile.threads[1].isMain);

    const auto& worker = profile.threads[1].stacks;
    ASSERT_EQ(worker.size(), 3u);
    EXPECT_EQ(worker[0].frames(),
              (std::vector<std::string>{"thread_start", "_pthread_start", "work_item", "compress"}));
    EXPECT_EQ(worker[1].frames(),
              (std::vector<std::string>{"thread_start", "_pthread_start", "__psynch_cvwait"}));
    EXPECT_EQ(worker[1].weight(), 2);
    EXPECT_EQ(worker[2].frames(), (std::vector<std::string>{"thread_start", "_pthread_start"}));
    // The third path is the parent of the other two and keeps the observations its children do not
    // account for. The second stack holds 2 of the 4, so the other two share the remaining 2.
    EXPECT_EQ(profile.threads[1].totalWeight(), 4);
}

TEST(ProfileImporterParse, GivesEveryImportAFreshIdentity) {
    const std::string report = fixture("sample_report.txt");
    const ImportedProfile a = ProfileImporter::parse(report);
    const ImportedProfile b = ProfileImporter::parse(report);
    // 36 is the length of a UUID in its usual text form, 32 hex digits and 4 hyphens.
    EXPECT_EQ(a.id.size(), 36u);
    EXPECT_NE(a.id, b.id);
    // The identity belongs to the profile and not to its threads, so the same bytes still give
    // equal threads.
    EXPECT_EQ(a.threads, b.threads);
}

} // namespace
} // namespace pv
