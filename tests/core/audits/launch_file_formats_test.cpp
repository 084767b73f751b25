// The formats the app access scan reads besides desktop entries: systemd unit files and their Exec lines,
// program words looked up without running anything, and a Flatpak app's metadata mapped onto privacy areas.

#include "audits/flatpak_metadata.hpp"
#include "audits/launch_program.hpp"
#include "audits/systemd_unit_file.hpp"
#include "platform/desktop_entry.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;

TEST(SystemdUnitFile, ReadsSectionsContinuationsCommentsAndTheLastAssignment) {
    const auto unit = SystemdUnitFile::parse("# a comment\n"
                                             "[Unit]\r\n"
                                             "Description = Sync\\\n"
                                             "; a comment inside the continued line is dropped\n"
                                             "  files\n"
                                             "[Service]\n"
                                             "ExecStart=/usr/bin/first\n"
                                             "ExecStart=\n"
                                             "ExecStart=/usr/bin/second --x\n"
                                             "ExecStart=/usr/bin/third\n"
                                             "Restart=on-failure\n"
                                             "Restart=always\n");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->value("Unit", "Description"), "Sync files");
    EXPECT_EQ(unit->values("Service", "ExecStart"), (std::vector<std::string>{"/usr/bin/second --x", "/usr/bin/third"}));
    EXPECT_EQ(unit->value("Service", "Restart"), "always");
    EXPECT_EQ(unit->value("Unit", "Restart"), std::nullopt);

    // Not unit files: an assignment before any section, a zero byte, bytes that are not UTF-8.
    EXPECT_FALSE(SystemdUnitFile::parse("ExecStart=/bin/x\n[Service]\n"));
    EXPECT_FALSE(SystemdUnitFile::parse(std::string("[Service]\nExecStart=/bin/x\0\n", 28)));
    EXPECT_FALSE(SystemdUnitFile::parse("[Service]\nDescription=\xff\xfe\n"));
    EXPECT_TRUE(SystemdUnitFile::parse("")); // empty: no keys, but nothing wrong
}

TEST(SystemdUnitFile, TheProgramOfAnExecLine) {
    const struct {
        const char* line;
        std::optional<std::string> program;
    } cases[] = {
        {"/usr/bin/tool --flag", "/usr/bin/tool"},
        {"-/usr/bin/tool", "/usr/bin/tool"},             // failure ignored
        {"@/usr/bin/tool argv0", "/usr/bin/tool"},       // another argv[0]
        {"+!:-/usr/bin/tool", "/usr/bin/tool"},          // prefixes combine
        {"!!/usr/bin/tool", "/usr/bin/tool"},
        {"\"/opt/My Tool/bin/run\" a", "/opt/My Tool/bin/run"},
        {"'/opt/x y/run'", "/opt/x y/run"},
        {"/opt/a\\x20b/run", "/opt/a b/run"},            // C escapes
        {"/opt/a\\sb", "/opt/a b"},
        {"tool --x", "tool"},                            // a bare name is looked up later
        {"   ", std::nullopt},
        {"\"/opt/unterminated", std::nullopt},
        {"/opt/x\\", std::nullopt},
        {"/opt/\\x0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemdUnitFile::commandProgram(c.line), c.program) << c.line;
}

TEST(LaunchProgram, AbsolutePathsStandBareNamesAreFoundOnTheSearchPathNothingElse) {
    test::TempFolder folder;
    const auto bin = folder.path() / "bin";
    const auto other = folder.path() / "other";
    folder.write("bin/tool", "#!/bin/sh\n");
    folder.write("other/tool", "#!/bin/sh\n");
    folder.write("bin/notes", "text");
    fs::permissions(bin / "tool", fs::perms::owner_all);
    fs::permissions(other / "tool", fs::perms::owner_all);
    fs::create_directories(bin / "dir");
    const std::vector<std::string> path{"relative", bin.string(), other.string()};
    const struct {
        std::string word;
        std::optional<std::string> program;
    } cases[] = {
        {"/usr/bin/anything", "/usr/bin/anything"}, // absolute: taken as written
        {"/opt/a/../b", std::nullopt},
        {"tool", (bin / "tool").string()},           // the first folder that has it
        {"notes", std::nullopt},                     // not executable
        {"dir", std::nullopt},                       // not a file
        {"missing", std::nullopt},
        {"bin/tool", std::nullopt},                  // relative with a folder
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchProgram::resolve(c.word, path), c.program) << c.word;
}

// What a launch command runs: through env's options and assignments, and the script an interpreter is given.
TEST(LaunchProgram, TheCommandSeesThroughEnvAndNamesAnInterpretersScript) {
    using Words = std::vector<std::string>;
    using Command = LaunchProgram::Command;
    EXPECT_EQ(SystemdUnitFile::commandWords("-/usr/bin/env 'A=b c' /opt/run --x \"q r\""),
              (Words{"/usr/bin/env", "A=b c", "/opt/run", "--x", "q r"}));
    EXPECT_FALSE(SystemdUnitFile::commandWords("/opt/run \"unterminated"));
    const struct {
        Words words;
        std::optional<Command> command;
    } cases[] = {
        {{"/opt/run", "--tray"}, Command{"/opt/run", std::nullopt}},
        {{"env", "X=1", "/opt/run"}, Command{"/opt/run", std::nullopt}},
        {{"/usr/bin/env", "-u", "LANG", "-i", "X=1", "Y=2", "/opt/run", "A=3"}, Command{"/opt/run", std::nullopt}},
        {{"env", "--", "/opt/run"}, Command{"/opt/run", std::nullopt}},
        // env -S splits a word of its own: what runs is not known here, so env is what the file starts.
        {{"/usr/bin/env", "-S", "/opt/run x"}, Command{"/usr/bin/env", std::nullopt}},
        {{"/usr/bin/env", "X=1"}, Command{"/usr/bin/env", std::nullopt}},
        {{"/usr/bin/python3", "-u", "/home/u/bin/y-svc", "--serve"}, Command{"/usr/bin/python3", "/home/u/bin/y-svc"}},
        {{"env", "PYTHONPATH=/x", "/usr/bin/python3", "tool.py"}, Command{"/usr/bin/python3", "tool.py"}},
        {{"/bin/sh", "-c", "exec /opt/run"}, Command{"/bin/sh", std::nullopt}},
        {{"env", "X=1", "run"}, std::nullopt}, // a bare name found nowhere
    };
    for (const auto& c : cases)
        EXPECT_EQ(LaunchProgram::command(c.words, {}), c.command) << c.words.back();
}

TEST(FlatpakMetadata, ContextKeysGiveTheDeclaredAccessAreasAndPermissions) {
    const auto lookup = [](const std::string& metadata) {
        return [metadata](std::string_view group, std::string_view key) {
            return DesktopEntry::groupValue(metadata, group, key);
        };
    };
    using Texts = std::vector<std::string>;
    const struct {
        std::string metadata;
        Texts areas;
        Texts permissions;
    } cases[] = {
        {"[Application]\nname=org.example.A\n", {}, {}},
        {"[Context]\ndevices=dri;\n", {"Devices"}, {"devices=dri"}},
        {"[Context]\nfilesystems=xdg-download;home:ro;\n", {"Files and Folders"},
         {"filesystems=xdg-download", "filesystems=home:ro"}},
        // Network is only the shared network, not IPC.
        {"[Context]\nshared=ipc;\n", {}, {"shared=ipc"}},
        {"[Context]\nshared=ipc;network;\n", {"Network"}, {"shared=ipc", "shared=network"}},
        {"[Context]\nsockets=!x11;\n", {}, {}}, // negated
        // A bus policy is no [Context] key.
        {"[Session Bus Policy]\norg.freedesktop.portal.ScreenCast=own\n", {}, {}},
        {"[Context]\nfilesystems=home;\nsockets=pulseaudio;x11;\nshared=network;\ndevices=all;\n",
         {"Devices", "Files and Folders", "Network", "Sockets"},
         {"shared=network", "sockets=pulseaudio", "sockets=x11", "devices=all", "filesystems=home"}},
        {"\x7f" "ELF\x02\x01\x01", {}, {}}, // a binary file is no key file
        // The app's own file: capped in count and cleaned.
        {"[Context]\nsockets=" + std::string("\xff", 1) + ";\n", {"Sockets"}, {"sockets=\uFFFD"}},
        // A direction override, a terminal escape and a bell are no part of a shown value either.
        {"[Context]\nfilesystems=/opt/\u202Egnp.exe;/srv/\x1b[31mred\x07;\n", {"Files and Folders"},
         {"filesystems=/opt/\uFFFDgnp.exe", "filesystems=/srv/\uFFFD[31mred\uFFFD"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlatpakMetadata::declaredAreas(lookup(c.metadata)), c.areas) << c.metadata;
        EXPECT_EQ(FlatpakMetadata::permissions(lookup(c.metadata)), c.permissions) << c.metadata;
    }
    std::string many = "[Context]\nfilesystems=";
    for (int i = 0; i < 100; ++i)
        many += "/opt/f" + std::to_string(i) + ";";
    EXPECT_EQ(FlatpakMetadata::permissions(lookup(many + "\n")).size(), FlatpakMetadata::maxPermissions);
}

TEST(FlatpakMetadata, TheDeployOfAnExportedEntryAndWellFormedIds) {
    EXPECT_EQ(FlatpakMetadata::metadataPath("/var/lib/flatpak/exports/share/applications", "org.example.App"),
              "/var/lib/flatpak/app/org.example.App/current/active/metadata");
    EXPECT_EQ(FlatpakMetadata::deployPath("/home/u/.local/share/flatpak/exports/share/applications/", "org.a.B"),
              "/home/u/.local/share/flatpak/app/org.a.B/current/active");
    EXPECT_EQ(FlatpakMetadata::deployPath("/usr/share/applications", "org.example.App"), std::nullopt);
    for (const char* bad : {"org.example", "org..App", "org.example.1App", "org/example/App", "../x.y.z", ""})
        EXPECT_FALSE(FlatpakMetadata::isAppID(bad)) << bad;
    EXPECT_TRUE(FlatpakMetadata::isAppID("org.example.My_App-2"));
}

} // namespace
} // namespace pv
