/*
 * Builds a temporary tree of files, links, a fifo and a subfolder, and checks which paths
 * RegularFile::readWithoutLinks reads under a byte limit. It returns the bytes of a non-empty
 * regular file up to and including the limit, named by an absolute path; anything else gives an
 * empty optional.
 */
#include "common/regular_file.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;

TEST(RegularFile, ReadsWithoutLinksOnlyARegularFileThroughAPathWithoutLinks) {
    test::TempFolder tree;
    constexpr std::int64_t limit = 4096;
    const fs::path folder = tree / "folder";
    tree.write("folder/one-byte", "x");
    tree.write("folder/exact", std::string(limit, 'a'));
    tree.write("folder/oversized", std::string(limit + 1, 'a'));
    tree.write("folder/empty", "");
    tree.write("folder/sub/inner", "y");
    // The target resolves from the link's own folder, so the link works and is refused only for
    // being a link.
    fs::create_symlink("one-byte", folder / "link");
    fs::create_directory_symlink(folder, tree / "folder-link");
    // Nothing writes to this fifo, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const std::string a = folder.string();

    struct Case {
        std::string path;
        std::optional<std::size_t> size;
    };
    // Doubled slashes are accepted, but ".." is not. The explicit length 13 keeps the zero byte
    // inside the string; a C call would stop there and open one-byte.
    const std::vector<Case> cases = {
        {a + "/one-byte", 1},
        {a + "/exact", limit},
        {"//" + a + "//one-byte", 1},
        {a + "/oversized", std::nullopt},
        {a + "/empty", std::nullopt},
        {a + "/link", std::nullopt},
        {(tree / "folder-link/one-byte").string(), std::nullopt},
        {a + "/fifo", std::nullopt},
        {a + "/sub", std::nullopt},
        {a + "/missing", std::nullopt},
        {a + "/../folder/one-byte", std::nullopt},
        {"folder/one-byte", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {a + std::string("/one-byte\0.txt", 13), std::nullopt},
        {"/dev/null", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto bytes = RegularFile::readWithoutLinks(c.path, limit);
        EXPECT_EQ(bytes.has_value(), c.size.has_value()) << c.path;
        if (bytes && c.size) {
            EXPECT_EQ(bytes->size(), *c.size) << c.path;
        }
    }
    EXPECT_EQ(RegularFile::readWithoutLinks(a + "/one-byte", limit)->at(0), 'x');
}

} // namespace
} // namespace pv
