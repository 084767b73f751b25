#include "platform/desktop_entry.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace pv {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ReadsTheEntryGroupsKeysWithEscapesUndone) {
    const auto entry = DesktopEntry::parse("\xEF\xBB\xBF# comment first is allowed\n"
                                           "\n"
                                           "[Desktop Entry]\r\n"
                                           "Type=Application\n"
                                           "Name = Demo\\sEditor \n"
                                           "Name[de]=Bearbeiter\n"
                                           "  Icon=/opt/demo/icon.png\n"
                                           "Exec=demo --new %U\n"
                                           "StartupWMClass=DemoWin\n"
                                           "X-Flatpak=org.example.Demo\n"
                                           "Hidden=false\n"
                                           "NoDisplay=true\n"
                                           "X-GNOME-Autostart-enabled=false\n"
                                           "Icon=demo\n"
                                           "[Desktop Action new]\n"
                                           "Name=New Window\n"
                                           "Exec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Demo Editor ");
    EXPECT_EQ(entry->icon, "demo"); // the last of a repeated key
    EXPECT_EQ(entry->exec, "demo --new %U");
    EXPECT_EQ(entry->startupWMClass, "DemoWin");
    EXPECT_EQ(entry->flatpak, "org.example.Demo");
    EXPECT_FALSE(entry->hidden);
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->autostartEnabled);
    EXPECT_EQ(entry->program(), "demo");
}

TEST(DesktopEntry, OnlyAFileThatStartsWithTheEntryGroupIsAnEntry) {
    struct Case {
        const char* text;
        bool entry;
    };
    const Case cases[] = {
        {"[Desktop Entry]\n", true},
        {"# c\n[Desktop Entry]\nName=A\n", true},
        {"", false},
        {"Name=A\n[Desktop Entry]\n", false},          // a key before any group
        {"[Desktop Action x]\n[Desktop Entry]\n", false}, // another group first
        {"[desktop entry]\nName=A\n", false},
        {"\x7f" "ELF\x02\x01\x01", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntry::parse(c.text).has_value(), c.entry) << c.text;
}

TEST(DesktopEntry, BooleansAndInvalidText) {
    auto entry = DesktopEntry::parse("[Desktop Entry]\nHidden=1\nNoDisplay=yes\nName=Bad\xff" "byte\u202e\\t1\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->hidden);
    EXPECT_FALSE(entry->noDisplay); // not a boolean: the default stays
    EXPECT_TRUE(entry->autostartEnabled);
    // The name is cleaned as every shown outside text is: bad bytes, an override and an escaped tab.
    EXPECT_EQ(entry->name, "Bad\uFFFDbyte\uFFFD\uFFFD1");
}

TEST(DesktopEntry, AnyGroupOfAKeyFileCanBeRead) {
    const std::string metadata = "[Application]\nname=org.example.Demo\n"
                                 "[Context]\nshared=network;ipc;\nsockets = x11;pulseaudio;\nsockets=wayland;\n"
                                 "[Session Bus Policy]\norg.freedesktop.portal.Location=talk\n";
    EXPECT_EQ(DesktopEntry::groupValue(metadata, "Application", "name"), "org.example.Demo");
    EXPECT_EQ(DesktopEntry::groupValue(metadata, "Context", "shared"), "network;ipc;");
    EXPECT_EQ(DesktopEntry::groupValue(metadata, "Context", "sockets"), "wayland;"); // the last one counts
    EXPECT_EQ(DesktopEntry::groupValue(metadata, "Session Bus Policy", "org.freedesktop.portal.Location"), "talk");
    EXPECT_EQ(DesktopEntry::groupValue(metadata, "Context", "devices"), std::nullopt);
    EXPECT_EQ(DesktopEntry::groupValue(metadata, "Environment", "shared"), std::nullopt);
    EXPECT_EQ(DesktopEntry::groupValue("shared=network\n[Context]\nshared=network\n", "Context", "shared"),
              std::nullopt);
}

TEST(DesktopEntry, ExecArgumentsFollowTheQuotingRules) {
    struct Case {
        const char* exec; // as written in the file
        std::optional<std::vector<std::string>> arguments;
    };
    using V = std::vector<std::string>;
    const Case cases[] = {
        {R"(firefox %u)", V{"firefox"}},
        {R"(/usr/bin/demo --name=x  %F --flag)", V{"/usr/bin/demo", "--name=x", "--flag"}},
        {R"("/opt/My App/run" --open "a b")", V{"/opt/My App/run", "--open", "a b"}},
        // In the file a backslash is itself escaped: \\" is an escaped quote inside a quoted argument.
        {R"("/opt/say \\"hi\\"" x)", V{R"(/opt/say "hi")", "x"}},
        {R"("/opt/a\\\\b")", V{R"(/opt/a\b)"}},
        {R"(demo 100%% "")", V{"demo", "100%", ""}},
        {R"(demo --file=%f)", V{"demo", "--file="}},
        {R"(env A=1 demo)", V{"env", "A=1", "demo"}},
        {R"(demo\stab)", V{"demo", "tab"}}, // \s is a space by the string escapes
        {R"("/opt/unterminated)", std::nullopt},
        {R"(%U)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto entry = DesktopEntry::parse(std::string("[Desktop Entry]\nExec=") + c.exec + "\n");
        ASSERT_TRUE(entry) << c.exec;
        EXPECT_EQ(DesktopEntry::arguments(entry->exec), c.arguments) << c.exec;
        EXPECT_EQ(entry->program(), c.arguments ? std::optional(c.arguments->front()) : std::nullopt) << c.exec;
    }
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nExec=\"\" x\n")->program());
}

// The installed entry and the autostart entry name the program by its absolute path, whatever the install
// prefix holds: written by these rules, every reader of the file (this one, GLib's) gets the path back.
TEST(DesktopEntry, WritesAPathSoThatExecAndTryExecGiveItBack) {
    const struct {
        std::string path;
        std::string exec;    // as written in the file
        std::string tryExec; // as written in the file
    } cases[] = {
        {"/usr/local/bin/pulsevorix", "/usr/local/bin/pulsevorix", "/usr/local/bin/pulsevorix"},
        {"/opt/my apps/bin/pulsevorix", R"("/opt/my apps/bin/pulsevorix")", "/opt/my apps/bin/pulsevorix"},
        // A percent sign would start a field code: doubled, and no reason to quote.
        {"/opt/100%/bin/pulsevorix", "/opt/100%%/bin/pulsevorix", "/opt/100%/bin/pulsevorix"},
        {"/opt/it's/bin/pulsevorix", R"("/opt/it's/bin/pulsevorix")", "/opt/it's/bin/pulsevorix"},
        {R"(/opt/a "b"/bin/pulsevorix)", R"("/opt/a \\"b\\"/bin/pulsevorix")",
         R"(/opt/a "b"/bin/pulsevorix)"},
        {R"(/opt/$HOME/`x`/a\b/p)", R"("/opt/\\$HOME/\\`x\\`/a\\\\b/p")", R"(/opt/$HOME/`x`/a\\b/p)"},
        {R"(/opt/a b%'"/p)", R"("/opt/a b%%'\\"/p")", R"(/opt/a b%'"/p)"},
        {" lead/p", R"(" lead/p")", R"(\slead/p)"},
        {"/opt/new\nline/p", R"("/opt/new\nline/p")", R"(/opt/new\nline/p)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::execArgument(c.path), c.exec) << c.path;
        EXPECT_EQ(DesktopEntry::escaped(c.path), c.tryExec) << c.path;
        const std::string file =
            "[Desktop Entry]\nExec=" + c.exec + " %U\nTryExec=" + c.tryExec + "\nType=Application\n";
        const auto entry = DesktopEntry::parse(file);
        ASSERT_TRUE(entry) << c.path;
        EXPECT_EQ(entry->program(), c.path);
        EXPECT_EQ(DesktopEntry::groupValue(file, "Desktop Entry", "TryExec"), c.path);
    }
}

TEST(DesktopEntry, StartsAPathWithAPercentSignThroughEnv) {
    EXPECT_EQ(DesktopEntry::execCommand("/opt/pv/bin/pulsevorix"), "/opt/pv/bin/pulsevorix");
    EXPECT_EQ(DesktopEntry::execCommand("/opt/a b/bin/pulsevorix"), R"("/opt/a b/bin/pulsevorix")");
    EXPECT_EQ(DesktopEntry::execCommand("/opt/100%/bin/pulsevorix"), "env /opt/100%%/bin/pulsevorix");
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nExec=" +
                                           DesktopEntry::execCommand("/opt/a b%'/bin/pulsevorix") + "\n");
    EXPECT_EQ(DesktopEntry::arguments(entry->exec), (std::vector<std::string>{"env", "/opt/a b%'/bin/pulsevorix"}));
}

TEST(DesktopId, FromARelativePath) {
    EXPECT_EQ(DesktopId::fromRelativePath("org.example.Demo.desktop"), "org.example.Demo");
    EXPECT_EQ(DesktopId::fromRelativePath("kde4/okular.desktop"), "kde4-okular");
    EXPECT_EQ(DesktopId::fromRelativePath("a/b/c-d.desktop"), "a-b-c-d");
    for (const char* bad : {"demo.txt", ".desktop", "a//b.desktop", "../a.desktop", "a/./b.desktop", "/a.desktop"})
        EXPECT_FALSE(DesktopId::fromRelativePath(bad)) << bad;
}

class DesktopIdFolders : public ::testing::Test {
protected:
    void write(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "[Desktop Entry]\nName=X\n";
    }
    const test::TempFolder temp{"pv-desktop-id"};
    const fs::path root = temp.path();
};

TEST_F(DesktopIdFolders, FindsAnIdByTheSubfolderRule) {
    const fs::path a = root / "a", b = root / "b";
    write(a / "kde4/okular.desktop");
    write(a / "vendor/tools/x-y.desktop");
    write(b / "org.example.Demo.desktop");
    write(b / "kde4-okular.desktop");
    write(root / "outside.desktop");
    fs::create_directories(a / "dir.desktop");

    EXPECT_EQ(DesktopId::find(a, "kde4-okular"), a / "kde4/okular.desktop");
    EXPECT_EQ(DesktopId::find(a, "vendor-tools-x-y"), a / "vendor/tools/x-y.desktop");
    EXPECT_EQ(DesktopId::find(std::vector{a, b}, "org.example.Demo"), b / "org.example.Demo.desktop");
    // The first folder in search order wins, in whichever form it holds the id.
    EXPECT_EQ(DesktopId::find(std::vector{b, a}, "kde4-okular"), b / "kde4-okular.desktop");
    EXPECT_FALSE(DesktopId::find(a, "dir"));      // a folder is no entry
    EXPECT_FALSE(DesktopId::find(a, "..-outside")); // never above the folder
    EXPECT_FALSE(DesktopId::find(a, "kde4/okular"));
    EXPECT_FALSE(DesktopId::find(a, ""));
    EXPECT_FALSE(DesktopId::find(root / "missing", "okular"));
}

// Any process of the user can name its unit with a long dashed id and link "a", "a-a", "a-a-a" back up
// into the user's applications folder: every dash is a folder split through every link, which once made
// one look-up take minutes. Each folder is now entered once, so the search costs one call per dash.
TEST_F(DesktopIdFolders, ADashedIdOverLinksBackUpCostsOneCallPerDash) {
    const fs::path folder = root / "applications";
    write(folder / "org.example.Editor.desktop");
    write(folder / "b/tool.desktop");
    for (const char* name : {"a", "a-a", "a-a-a"})
        fs::create_directory_symlink(".", folder / name);
    // The id of "app-gnome-a-...-a-77001.scope", 110 parts: 107 "a"s.
    std::string id = "a";
    for (int i = 1; i < 107; ++i)
        id += "-a";
    const std::size_t dashes = 106;

    DesktopId::Budget budget;
    EXPECT_FALSE(DesktopId::find(folder, id, budget));
    EXPECT_FALSE(budget.exhausted);
    // The folder itself, "<id>.desktop", and one status per dash.
    EXPECT_EQ(DesktopId::maximumCallsPerId - budget.calls, dashes + 2);

    // What lies below a link back up is found from the folder itself, under the id the index gives it.
    EXPECT_EQ(DesktopId::find(folder, "b-tool"), folder / "b/tool.desktop");
    EXPECT_FALSE(DesktopId::find(folder, "a-b-tool"));
    EXPECT_FALSE(DesktopId::find(folder, "a-a-org.example.Editor"));
}

// A search that runs out of calls finds nothing, says so, and leaves a later folder's file alone: that file
// need not be the one that wins.
TEST_F(DesktopIdFolders, ASearchOverItsBudgetIsNotKnown) {
    const fs::path user = root / "user", system = root / "system";
    write(user / "vendor/tools/x-y.desktop"); // six calls: three folders' status, three files'
    write(system / "vendor-tools-x-y.desktop");
    struct Case {
        std::size_t calls;
        std::optional<fs::path> found;
        bool exhausted;
    };
    for (const Case& c : {Case{6, user / "vendor/tools/x-y.desktop", false}, Case{5, std::nullopt, true},
                          Case{0, std::nullopt, true}}) {
        SCOPED_TRACE(c.calls);
        DesktopId::Budget budget{.calls = c.calls};
        EXPECT_EQ(DesktopId::find(std::vector{user, system}, "vendor-tools-x-y", budget), c.found);
        EXPECT_EQ(budget.exhausted, c.exhausted);
    }
}

TEST_F(DesktopIdFolders, ReadsOnlyRegularFilesAndRefusesALinkWhenAsked) {
    write(root / "real.desktop");
    fs::create_symlink(root / "real.desktop", root / "link.desktop");
    ASSERT_EQ(::mkfifo((root / "fifo.desktop").c_str(), 0600), 0);
    std::ofstream(root / "big.desktop") << "[Desktop Entry]\n" << std::string(DesktopEntry::maximumBytes, '#');

    EXPECT_TRUE(DesktopEntry::read(root / "real.desktop"));
    EXPECT_FALSE(DesktopEntry::read(root / "link.desktop"));
    EXPECT_TRUE(DesktopEntry::read(root / "link.desktop", RegularFile::Link::follow));
    EXPECT_FALSE(DesktopEntry::read(root / "fifo.desktop", RegularFile::Link::follow)); // without waiting
    EXPECT_FALSE(DesktopEntry::read(root / "big.desktop"));
    EXPECT_FALSE(DesktopEntry::read(root / "missing.desktop"));
}

} // namespace
} // namespace pv
