#include "exchange/export_file.hpp"

#include "private_mount.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// On a full disk the export says so, and the earlier file at that path keeps its bytes: the data is refused
// while it is written, before anything replaces that file.
TEST(ExportFile, AFullDiskFailsTheExportAndLeavesTheEarlierFileWhole) {
    const test::TempFolder temp{"pv-export-full"};
    const fs::path folder = temp.path();
    const int result = test::runInPrivateMount(folder, "size=64k", [&] {
        const fs::path target = folder / "PulseVorix-incident.json";
        std::ofstream(target) << "earlier export";
        // Fill what is left of the small file system.
        {
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            for (int i = 0; i < 64 && filler; ++i)
                filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
        }
        try {
            ExportFile::write(target, std::string(32 * 1024, 'x'));
            return 1;
        } catch (const ExportFile::Failure& e) {
            if (std::string(e.what()).find("No space left on device") == std::string::npos) return 2;
        }
        if (contents(target) != "earlier export") return 3;
        if (entries(folder) != 2) return 4; // no temporary left behind
        return 0;
    });
    if (result == test::privateMountUnavailable) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0);
}

TEST(ExportFile, WritesAPrivateFileAndReplacesAnEarlierOne) {
    const test::TempFolder temp{"pv-export"};
    const fs::path target = temp.path() / "pulsevorix-snapshot.json";
    std::ofstream(target) << "earlier";
    ::chmod(target.c_str(), 0644);
    ExportFile::write(target, "{\"schema\":1}");
    EXPECT_EQ(contents(target), "{\"schema\":1}");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(temp.path()), 1u);
}

// What exists at the chosen path must be a regular file. A link to one is followed, as the save panel does,
// and the link stays; a fifo, a device or a folder is refused and left as it was.
TEST(ExportFile, OnlyARegularFileIsReplaced) {
    const test::TempFolder temp{"pv-export-kinds"};
    const fs::path folder = temp.path();
    std::ofstream(folder / "real.json") << "earlier";
    fs::create_symlink(folder / "real.json", folder / "link.json");
    ExportFile::write(folder / "link.json", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "link.json"));
    EXPECT_EQ(contents(folder / "real.json"), "new");

    ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", folder / "device.json");
    fs::create_directory(folder / "folder.json");
    fs::create_symlink(folder / "nowhere", folder / "dangling.json");
    for (const char* name : {"fifo.json", "device.json", "folder.json", "dangling.json"}) {
        EXPECT_THROW(ExportFile::write(folder / name, "new"), ExportFile::Failure) << name;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.json"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.json"));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(entries(folder), 6u); // no temporary left behind
}

// A link somebody else planted under the chosen name in a shared folder is not followed, whoever exports
// (root included, where the kernel's protection of such links is off): the file it points at keeps its bytes.
TEST(ExportFile, ALinkOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const test::TempFolder temp{"pv-export-planted"};
    const fs::path folder = temp.path();
    std::ofstream(folder / "victim") << "precious";
    fs::create_symlink(folder / "victim", folder / "report.json");
    ASSERT_EQ(::lchown((folder / "report.json").c_str(), 65534, 65534), 0);
    try {
        ExportFile::write(folder / "report.json", "export");
        ADD_FAILURE() << "the planted link was followed";
    } catch (const ExportFile::Failure& e) {
        EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos) << e.what();
    }
    EXPECT_EQ(contents(folder / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(folder / "report.json"));
    EXPECT_EQ(entries(folder), 2u);
}

} // namespace
} // namespace pv
