/*
 * Tests launch at login from both ends: the setting and its toggle over a scripted system, and the
 * XDG autostart entry on a real temporary folder. The first part hands VorixLaunchAtLogin
 * callbacks for status, on and off, then compares what the setting and the toggle show with what
 * the system reports afterwards. The second part builds a small installed prefix on disk, lets
 * XdgAutostart copy its desktop entry into a config folder, and reads the result back. One test
 * joins the two by using XdgAutostart as the callbacks of the setting. In the file tests the state
 * lives on disk, so helpers build a new XdgAutostart whenever they need one.
 */
#include "desktop/xdg_autostart.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_launch_at_login.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pv {
namespace {

using Status = VorixLaunchAtLogin::Status;

const QString approval = QStringLiteral("Allow it in your desktop\u2019s startup applications.");
const QString failure =
    QStringLiteral("Couldn\u2019t change the login setting. Check your desktop\u2019s startup applications.");

class LaunchAtLogin : public test::OffscreenApplicationTest {};

// The status read after the change decides the outcome, and the call's return value matters only
// where that status doesn't explain it. In "refused yet approval needed" the call returns false
// but the status is requiresApproval, so the approval text is expected and not the failure text.
TEST_F(LaunchAtLogin, ShowsWhatTheSystemReportsAfterEachChange) {
    const struct {
        const char* name;
        Status before;
        bool wanted;
        bool changeSucceeds;
        Status after;
        bool enabled;
        std::optional<QString> message;
    } cases[] = {
        {"on", Status::notRegistered, true, true, Status::enabled, true, std::nullopt},
        {"on, approval needed", Status::notRegistered, true, true, Status::requiresApproval, false, approval},
        {"on, refused", Status::notRegistered, true, false, Status::notRegistered, false, failure},
        {"refused yet approval needed", Status::notRegistered, true, false, Status::requiresApproval, false, approval},
        {"off while approval needed", Status::requiresApproval, false, true, Status::notRegistered, false, std::nullopt},
        {"off, still needs approval", Status::requiresApproval, false, true, Status::requiresApproval, false, approval},
        {"off, refused", Status::enabled, false, false, Status::enabled, true, failure},
    };
    for (const auto& c : cases) {
        Status status = c.before;
        std::vector<bool> calls;
        // Moves the status before returning, even when the change is refused, so a status read
        // after the call sees the row's final state.
        auto change = [&](bool on) {
            calls.push_back(on);
            status = c.after;
            return c.changeSucceeds;
        };
        // The callbacks are status, turn on, turn off, in that order. They capture locals by
        // reference, so status and calls are declared before login.
        VorixLaunchAtLogin login({[&] { return status; }, [&] { return change(true); }, [&] { return change(false); }});
        EXPECT_EQ(login.isEnabled(), c.before == Status::enabled) << c.name;
        // A pending approval is announced from the start, before any change is asked for.
        EXPECT_EQ(login.message().has_value(), c.before == Status::requiresApproval) << c.name;
        VorixLaunchAtLoginToggle toggle(login);
        // The user's click where it flips to the wanted state; the call itself where the toggle already
        // shows it (off while approval is pending).
        if (toggle.toggle()->isChecked() != c.wanted)
            toggle.toggle()->click();
        else
            login.set(c.wanted);
        // Exactly one call may reach the system. In "on, refused" the click checks the toggle and
        // the refusal unchecks it again; if that correction counted as a click, calls would be
        // {true, false}.
        ASSERT_EQ(calls, std::vector<bool>{c.wanted}) << c.name;
        EXPECT_EQ(login.isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(login.message(), c.message) << c.name;
        EXPECT_EQ(toggle.toggle()->isChecked(), c.enabled) << c.name;
        // The toggle is not shown in this test, so isVisible() would be false for its label in
        // every row; isVisibleTo() asks whether the label would appear along with its parent.
        EXPECT_EQ(toggle.messageLabel()->isVisibleTo(&toggle), c.message.has_value()) << c.name;
        // With no message the text must be empty too, so "off while approval needed" leaves no
        // earlier approval text in the label.
        EXPECT_EQ(toggle.messageLabel()->text(), c.message.value_or(QString())) << c.name;
    }
}

// Lays out an installation below a temporary folder: the program in prefix/bin, its desktop entry
// in prefix/share/applications, and a separate config folder for the user's autostart entries.
class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(root.path()).mkpath(QStringLiteral("prefix/bin"));
        QDir(root.path()).mkpath(QStringLiteral("prefix/share/applications"));
        QFile program(executable);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        QFile entry(root.filePath(QStringLiteral("prefix/share/applications/com.brightfold.pulsevorix.desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // The entry differs from what autostart needs in two ways: Exec names another path and
        // Hidden is true. The second group has its own Exec, which shows whether a rewrite stays
        // within the main group.
        entry.write("[Desktop Entry]\nType=Application\nName=PulseVorix\nExec=/usr/bin/pulsevorix\n"
                    "Icon=com.brightfold.pulsevorix\nHidden=true\n\n[Desktop Action x]\nExec=other\n");
    }
    // Looks up the installed entry from the current value of executable, so a test that changes
    // executable must do so before calling this.
    XdgAutostart installed() {
        return XdgAutostart(config(), executable, XdgAutostart::installedEntryFor(executable));
    }
    // SetUp does not create this folder, so enable() has to make it along with autostart inside
    // it.
    QString config() const { return root.filePath(QStringLiteral("config")); }
    // A missing entry and an empty one both give an empty array.
    QByteArray written() {
        QFile file(installed().entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The autostart folder must exist already, since opening a file does not create its parents. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void write(const QByteArray& content) {
        QFile file(installed().entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Members are initialised in declaration order, and each of these three uses the one before
    // it, so the order must stay.
    const test::TempFolder temp{"pv-autostart"};
    const QDir root{QString::fromStdString(temp.path().string())};
    QString executable = root.filePath(QStringLiteral("prefix/bin/pulsevorix"));
};

TEST_F(Autostart, EnableWritesTheInstalledEntryNamingThisExecutableAndDisableRemovesIt) {
    auto autostart = installed();
    EXPECT_FALSE(autostart.enabled());
    ASSERT_TRUE(autostart.enable());
    EXPECT_TRUE(autostart.enabled());
    const QByteArray content = written();
    EXPECT_TRUE(content.contains("Exec=" + executable.toUtf8() + "\n")) << content.constData();
    EXPECT_TRUE(content.contains("Icon=com.brightfold.pulsevorix\n"));
    // A copied Hidden=true would make the new entry read as off straight after enable().
    EXPECT_FALSE(content.contains("Hidden"));
    EXPECT_TRUE(content.contains("[Desktop Action x]\nExec=other\n"));  // other groups untouched
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(autostart.entryPath()).constData(), &info), 0);
    // The mask drops the file type bits. An entry left with the 0600 that mkstemp gives a
    // temporary file would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(QDir(config() + "/autostart").entryList(QDir::Files | QDir::Hidden).size(), 1);  // no leftovers

    ASSERT_TRUE(autostart.disable());
    EXPECT_FALSE(QFileInfo::exists(autostart.entryPath()));
    EXPECT_FALSE(autostart.enabled());
    // Turning off what is already off counts as success.
    EXPECT_TRUE(autostart.disable());
}

// An entry reads as on only if its main group has an Exec whose program is this executable and no
// key switches it off. The "hidden" row has the right Exec and still reads as off.
TEST_F(Autostart, EntriesThatWouldNotStartThisProgramReadAsOff) {
    // Creates the autostart folder that write() needs; the first row then overwrites the entry
    // itself.
    ASSERT_TRUE(installed().enable());
    const QByteArray exec = "Exec=" + executable.toUtf8() + "\n";
    const struct {
        const char* name;
        QByteArray content;
        bool enabled;
    } cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\n" + exec, true},
        {"with arguments", "[Desktop Entry]\nExec=" + executable.toUtf8() + " --flag\n", true},
        {"quoted", "[Desktop Entry]\nExec=\"" + executable.toUtf8() + "\"\n", true},
        {"hidden", "[Desktop Entry]\n" + exec + "Hidden=true\n", false},
        {"disabled for GNOME", "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled=false\n", false},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/pulsevorix\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"Exec outside the main group", "[Other]\n" + exec, false},
        {"not a desktop entry", "\x01\x02 garbage", false},
        {"unterminated quote", "[Desktop Entry]\nExec=\"" + executable.toUtf8() + "\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        write(c.content);
        EXPECT_EQ(installed().enabled(), c.enabled) << c.name;
    }
}

// The autostart folder is the user's: a fifo at the entry's name (or at the installed entry's) once held the
// program in open() while it started. Neither is a file, so launch at login reads as off and cannot be
// turned on from it; nothing waits for a writer.
TEST_F(Autostart, AFifoAtAnEntrysNameReadsAsOffWithoutBlocking) {
    const auto autostart = installed();
    ASSERT_TRUE(QDir().mkpath(config() + "/autostart"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(autostart.entryPath()).constData(), 0600), 0);
    EXPECT_FALSE(autostart.enabled());
    const QString installedEntry = *XdgAutostart::installedEntryFor(executable);
    // The regular file has to go first, because mkfifo fails on a name that exists.
    ASSERT_TRUE(QFile::remove(installedEntry));
    ASSERT_EQ(::mkfifo(QFile::encodeName(installedEntry).constData(), 0600), 0);
    // The path is passed directly, so the test reaches enable() whatever the lookup makes of a
    // fifo.
    EXPECT_FALSE(XdgAutostart(config(), executable, installedEntry).enable());
}

TEST_F(Autostart, ExecValuesRoundTripThroughQuoting) {
    for (const QString& program : {QStringLiteral("/opt/pv/bin/pulsevorix"), QStringLiteral("/home/a b/bin/pulsevorix"),
                                  QStringLiteral("/x/\"q\"/$HOME/`c`/back\\slash/pulsevorix")}) {
        const QString value = XdgAutostart::execValueFor(program);
        EXPECT_EQ(XdgAutostart::execProgram(value), program) << value.toStdString();
        // Parsing must stop at the end of the first argument, quoted or not.
        EXPECT_EQ(XdgAutostart::execProgram(value + QStringLiteral(" --arg")), program) << value.toStdString();
    }
    // Pins the written form, since a round trip alone would also pass if quoting and parsing
    // shared the same mistake.
    EXPECT_EQ(XdgAutostart::execValueFor(QStringLiteral("/home/a b/p")), QStringLiteral("\"/home/a b/p\""));
}

// The entry is written by the rules the installed entry is written by: a prefix with a space, a percent sign
// and a quote still names this program (through env, which GLib needs to find a path with a percent sign).
TEST_F(Autostart, APrefixWithASpaceAPercentSignAndAQuoteStillNamesThisProgram) {
    const QString prefix = root.filePath(QStringLiteral("a b%'q"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/share/applications"));
    ASSERT_TRUE(QFile::copy(root.filePath(QStringLiteral("prefix/share/applications/com.brightfold.pulsevorix.desktop")),
                            prefix + "/share/applications/com.brightfold.pulsevorix.desktop"));
    // Set before installed() is called, so both the lookup and the expected program use the new
    // prefix.
    executable = prefix + "/bin/pulsevorix";
    QFile program(executable);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    auto autostart = installed();
    ASSERT_TRUE(autostart.enable());
    EXPECT_TRUE(autostart.enabled());
    // In an Exec value a percent sign starts a field code, so a literal one is doubled: "a b%'q"
    // is written as "a b%%'q". The space and the apostrophe need only the surrounding double
    // quotes.
    const QByteArray exec = "Exec=env \"" + root.path().toUtf8() + "/a b%%'q/bin/pulsevorix\"\n";
    EXPECT_TRUE(written().contains(exec)) << written().constData();
}

TEST_F(Autostart, ABareExecutableCannotRegisterAndSaysItNeedsTheInstalledProgram) {
    const QString bare = root.filePath(QStringLiteral("build/pulsevorix"));
    EXPECT_EQ(XdgAutostart::installedEntryFor(bare), std::nullopt);
    // Shared, because the callbacks below each keep a copy of the pointer.
    auto autostart = std::make_shared<XdgAutostart>(config(), bare, std::nullopt);
    EXPECT_FALSE(autostart->enable());
    EXPECT_FALSE(QFileInfo::exists(autostart->entryPath()));
    VorixLaunchAtLogin login({[autostart] { return autostart->enabled() ? Status::enabled : Status::notRegistered; },
                              [autostart] { return autostart->enable(); },
                              [autostart] { return autostart->disable(); },
                              [autostart] { return autostart->registrable(); }});
    login.set(true);
    EXPECT_FALSE(login.isEnabled());
    // The cause is named: the program is not installed.
    EXPECT_EQ(login.message(), QStringLiteral("Couldn\u2019t change the login setting: only the installed PulseVorix "
                                              "can start at login."));
    // Turning it off needs nothing installed.
    login.set(false);
    // Removing an entry that was not there succeeds, so the earlier cause is cleared.
    EXPECT_EQ(login.message(), std::nullopt);
}

TEST_F(Autostart, AFolderThatCannotBeMadeFailsTheChange) {
    // Makes only the config folder, leaving the name autostart free for the blocking file.
    QDir().mkpath(config());
    QFile blocker(config() + "/autostart");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(installed().enable());
    EXPECT_FALSE(installed().enabled());
}

} // namespace
} // namespace pv
