/*
 * Checks how ConfigurationRows turns a scan into table rows and text: which files a search keeps,
 * the order a column gives, and the wording of paths, sizes, dates and the footer. The tests run
 * on one fixed set of five files built in memory, so no configuration file on disk is read.
 */
#include "audits/configuration_rows.hpp"

#include "scoped_locale.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pv {
namespace {

using Key = ConfigurationRows::SortKey;

ConfigurationFile file(const std::string& relative, const std::string& owner, std::string_view status) {
    ConfigurationFile f{"/home/u/" + relative, owner, "User", std::string(status), std::nullopt, std::nullopt};
    if (status == ConfigurationFile::statusPresent) {
        f.bytes = 2048;
        f.modified = Date::fromUnix(1'700'000'000);
    }
    return f;
}

// Listed by ascending path; the detail test picks entries by index, so 0 must stay a present file,
// 3 a non-regular one and 4 a link.
ConfigurationScan scan() {
    ConfigurationScan s;
    s.files = {file(".bashrc", "Bash", ConfigurationFile::statusPresent),
               file(".config/fish/config.fish", "Fish", ConfigurationFile::statusUnavailable),
               file(".gitconfig", "Git", ConfigurationFile::statusPresent),
               file(".zprofile", "Zsh", ConfigurationFile::statusNotRegular),
               file(".zshrc", "Zsh", ConfigurationFile::statusSymlink)};
    s.checkedPaths = 12;
    return s;
}

std::vector<std::string> names(const std::vector<const ConfigurationFile*>& rows) {
    std::vector<std::string> out;
    for (const auto* f : rows)
        out.push_back(f->name());
    return out;
}

TEST(ConfigurationRows, FiltersOnPathToolScopeAndStatus) {
    const auto s = scan();
    const auto found = [&](std::string_view search) { return names(ConfigurationRows::rows(s, search, Key::path, true)); };
    EXPECT_EQ(found("").size(), 5u);
    EXPECT_EQ(found(" ").size(), 5u);
    // Matched through the scope, ignoring case: the sample paths hold "/home/u/" but never "user".
    EXPECT_EQ(found("uSeR").size(), 5u);
    // .zprofile does not contain the term; its owner, Zsh, brings it in.
    EXPECT_EQ(found("zsh"), (std::vector<std::string>{".zprofile", ".zshrc"}));
    EXPECT_EQ(found("fish"), (std::vector<std::string>{"config.fish"}));
    EXPECT_EQ(found("symlink"), (std::vector<std::string>{".zshrc"}));
    EXPECT_TRUE(found("nothing like it").empty());
}

TEST(ConfigurationRows, SortsByColumnWithThePathBreakingTiesInBothDirections) {
    const auto s = scan();
    EXPECT_EQ(names(ConfigurationRows::rows(s, "", Key::path, false)),
              (std::vector<std::string>{".zshrc", ".zprofile", ".gitconfig", "config.fish", ".bashrc"}));
    // Same status: ascending path whichever the direction.
    EXPECT_EQ(names(ConfigurationRows::rows(s, "", Key::status, true)),
              (std::vector<std::string>{".zprofile", ".bashrc", ".gitconfig", ".zshrc", "config.fish"}));
    // The status groups swap places, yet .bashrc still precedes .gitconfig within the present
    // ones.
    EXPECT_EQ(names(ConfigurationRows::rows(s, "", Key::status, false)),
              (std::vector<std::string>{"config.fish", ".zshrc", ".bashrc", ".gitconfig", ".zprofile"}));
    EXPECT_EQ(names(ConfigurationRows::rows(s, "", Key::owner, false)),
              (std::vector<std::string>{".zprofile", ".zshrc", ".gitconfig", "config.fish", ".bashrc"}));
}

TEST(ConfigurationRows, WordsAFilesDetail) {
    test::ScopedLocale locale("en_US.UTF-8");
    const auto s = scan();
    EXPECT_EQ(ConfigurationRows::shortenedPath("/home/u/.config/fish/config.fish", "/home/u"), "~/.config/fish/config.fish");
    // The text starts with /home/u, but the match must end at a folder boundary, so another user's
    // home is not shortened.
    EXPECT_EQ(ConfigurationRows::shortenedPath("/home/user2/.zshrc", "/home/u"), "/home/user2/.zshrc");
    EXPECT_EQ(ConfigurationRows::sizeText(s.files[4]), "Size unavailable");
    EXPECT_EQ(ConfigurationRows::modifiedText(s.files[4]), "unavailable");
    EXPECT_EQ(ConfigurationRows::detailLine(s.files[3]), "User · Size unavailable · Modified unavailable");
    EXPECT_EQ(ConfigurationRows::sizeText(s.files[0]), "2 KiB");
    // The sample time falls in mid-November, so the month is the same in every time zone while the
    // day may differ; the check stops at the month.
    EXPECT_TRUE(ConfigurationRows::detailLine(s.files[0]).starts_with("User · 2 KiB · Modified Nov"));
    EXPECT_EQ(ConfigurationRows::footerLine(3, 12), "3 shown · 12 paths checked");
    std::vector<bool> reveal;
    for (const auto& f : s.files)
        reveal.push_back(ConfigurationRows::canReveal(f));
    // Present files and links can be revealed; unavailable and non-regular ones cannot.
    EXPECT_EQ(reveal, (std::vector<bool>{true, false, true, false, true}));
}

} // namespace
} // namespace pv
