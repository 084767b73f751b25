// The desktop hand-offs: a reveal asks the file manager on the bus (a fake one on a private bus) and falls
// back to the folder; the settings program of the session's desktop starts from PATH.

#include "desktop/desktop_workspace.hpp"

#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pv {
namespace {

namespace fs = std::filesystem;

// Answers for every call at the path it is registered under and records the addresses it was asked
// to show.
struct FakeFileManager : QDBusVirtualObject {
    // One entry for each ShowItems call, holding that call's list of file addresses.
    QList<QStringList> shown;
    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\"/><arg type=\"s\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves other members unhandled, so the bus library answers them with an
        // error.
        if (message.member() != QStringLiteral("ShowItems")) return false;
        shown.push_back(message.arguments().value(0).toStringList());
        // The caller expects an answer to its method call; without one it would wait for its
        // timeout.
        connection.send(message.createReply());
        return true;
    }
};

TEST(DesktopWorkspace, ARevealAsksTheFileManagerAndElseOpensTheFolder) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    const QString address = QString::fromStdString(bus.address());
    // Server and client are two separate connections, so a reveal really crosses the bus. Qt keeps
    // both under these names until they are disconnected at the end.
    QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("pv-file-manager"));
    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("pv-workspace-client"));
    FakeFileManager manager;
    // The object comes before the service name, so whoever finds the name also finds an object to
    // answer.
    ASSERT_TRUE(server.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    std::vector<QString> opened;
    auto options = DesktopWorkspace::sessionOptions();
    // Replaces the session's bus with the private one, which keeps the real file manager out of
    // the test.
    options.bus = [client] { return client; };
    options.openUrl = [&](const QUrl& url) { opened.push_back(url.toLocalFile()); };
    const DesktopWorkspace workspace(options);

    workspace.revealFile(QStringLiteral("/home/someone/Library/Launch Agents/x.plist"));
    ASSERT_TRUE(0 <= test::waitUntil([&] { return !manager.shown.isEmpty(); }, 20000));
    // The path goes out as a file address, so the space in "Launch Agents" becomes %20. The file
    // itself does not exist; a reveal does not depend on it.
    EXPECT_EQ(manager.shown.front(), QStringList{QStringLiteral("file:///home/someone/Library/Launch%20Agents/x.plist")});

    // Without a file manager on the bus, the folder that holds the file opens.
    server.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    workspace.revealFile(QStringLiteral("/home/someone/.zshrc"));
    ASSERT_TRUE(0 <= test::waitUntil([&] { return !opened.empty(); }, 20000));
    // Exactly one folder in the list also proves that the first reveal, which the file manager
    // answered, opened none.
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("/home/someone")}));
    // The connection still refers to manager, so the object is taken off before manager goes out
    // of scope.
    server.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("pv-file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("pv-workspace-client"));
}

TEST(DesktopWorkspace, SettingsStartTheProgramOfTheSessionsDesktop) {
    // The desktop value is a colon-separated list, and GNOME is found as its second entry. Unknown
    // desktops and an empty value give no program.
    EXPECT_EQ(DesktopWorkspace::settingsProgram(QStringLiteral("ubuntu:GNOME")), QStringLiteral("gnome-control-center"));
    EXPECT_EQ(DesktopWorkspace::settingsProgram(QStringLiteral("KDE")), QStringLiteral("systemsettings"));
    EXPECT_EQ(DesktopWorkspace::settingsProgram(QStringLiteral("XFCE")), QStringLiteral("xfce4-settings-manager"));
    EXPECT_EQ(DesktopWorkspace::settingsProgram(QStringLiteral("sway")), std::nullopt);
    EXPECT_EQ(DesktopWorkspace::settingsProgram(QString()), std::nullopt);

    // A stand-in settings program on PATH that leaves a mark when it runs.
    const test::TempFolder bin;
    const fs::path marker = bin / "started";
    // The script writes its argument count, so the marker gets content even when it is started
    // without arguments.
    bin.write("gnome-control-center", "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n");
    // The program can be started only with its execute permission set.
    fs::permissions(bin / "gnome-control-center", fs::perms::owner_all);
    // Kept as an own string, since the setenv call below may invalidate what getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);

    QString desktop = QStringLiteral("sway");
    auto options = DesktopWorkspace::sessionOptions();
    // Captured by reference: changing the variable later changes what the same workspace sees on
    // its next openSettings.
    options.currentDesktop = [&] { return desktop; };
    const DesktopWorkspace workspace(options);
    EXPECT_FALSE(workspace.openSettings());
    desktop = QStringLiteral("ubuntu:GNOME");
    EXPECT_TRUE(workspace.openSettings());
    // The program runs on its own after openSettings returns. The shell creates the marker before
    // echo writes to it, so existence alone would be too early a sign.
    const bool started = 0 <= test::waitUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 20000);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(started);
}

} // namespace
} // namespace pv
