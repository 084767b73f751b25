/*
 * Checks that the last component of a path ignores trailing slashes: "/home/ada/project//" gives
 * "project", a path of slashes alone gives "/", and an empty path stays empty.
 */
#include "common/path_name.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(PathName, LastComponentIgnoresTrailingSlashesAndNamesTheRoot) {
    const struct {
        std::string_view path, last;
    } cases[] = {
        {"/usr/bin/zsh", "zsh"}, {"/home/ada/project/", "project"}, {"/home/ada/project//", "project"},
        {"zsh", "zsh"},          {"relative/dir", "dir"},           {"/", "/"},
        {"///", "/"},            {"", ""},                          {"/Applications/Editor.app", "Editor.app"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
}

} // namespace
} // namespace pv
