// The application a process belongs to, from the unit its control group names.

#include "process/app_unit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pv;

namespace {

constexpr std::string_view apps = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

struct Case {
    std::string text;
    std::optional<std::string> id;
    std::optional<std::string> launcher = std::nullopt;
};

} // namespace

TEST(AppUnit, ReadsEachNamingFormAndRefusesWhatIsNoApp) {
    const std::string base(apps);
    const Case cases[] = {
        // Scopes: the instance after the last dash goes, a launcher before the id stays apart.
        {base + "app-gnome-org.gnome.TextEditor-4211.scope\n", "org.gnome.TextEditor", "gnome"},
        {base + "app-org.example.Demo-1.scope\n", "org.example.Demo"},
        {base + "app-flatpak-org.gimp.GIMP-91.scope\n", "org.gimp.GIMP", "flatpak"},
        // Escaped dashes belong to the id; other escapes are undone too.
        {base + "app-gnome-google\\x2dchrome-88.scope\n", "google-chrome", "gnome"},
        {base + "app-gnome-my\\x20app-3.scope\n", "my app", "gnome"},
        // Unescaped dashes after the launcher stay in the id.
        {base + "app-gnome-google-chrome-88.scope\n", "google-chrome", "gnome"},
        // Services: the template instance after "@" goes; ".desktop" in the name is dropped.
        {base + "app-org.kde.konsole@a1b2c3.service\n", "org.kde.konsole"},
        {base + "app-kde-org.kde.dolphin@0.service\n", "org.kde.dolphin", "kde"},
        {base + "app-org.kde.kate.desktop@x.service\n", "org.kde.kate"},
        {base + "app-firefox.service\n", "firefox"},
        // A unit in a slice of its own below app.slice still counts.
        {base + "app-org.gnome.Terminal.slice/app-gnome-org.gnome.Terminal-7.scope\n", "org.gnome.Terminal",
         "gnome"},
        // A legacy or hybrid system: the name=systemd line, the other controllers ignored.
        {"12:cpu,cpuacct:/\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.gnome.Calculator-5.scope\n",
         "org.gnome.Calculator", "gnome"},
        // With a unified line, that line decides.
        {"1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/app-a-1.scope\n0::/\n",
         std::nullopt},

        // Not applications.
        {base + "app-org.gnome.Terminal.slice/vte-spawn-1d3e.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/init.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service\n", std::nullopt},
        {"0::/\n", std::nullopt},
        {"0::/system.slice/app-fake-1.scope\n", std::nullopt},          // outside app.slice
        {base + "app-gnome-org.gnome.Foo.slice\n", std::nullopt},       // a slice holds units, it is none
        {base + "dbus-:1.2-org.gnome.Foo@0.service\n", std::nullopt},   // not named app-…
        {base + "app-gnome-org.gnome.Foo-.scope\n", std::nullopt},      // no instance
        {base + "app-org.gnome.Foo.scope\n", std::nullopt},             // a scope without instance
        {base + "app--x-1.scope\n", std::nullopt},                      // empty launcher
        {base + "app-gnome-\\x2f-1.scope\n", std::nullopt},             // an id with a slash
        {base + "app-gnome-a\\x00b-1.scope\n", std::nullopt},           // an id with a zero byte
        {base + "app-@x.service\n", std::nullopt},
        {"", std::nullopt},
        {"garbage\n\n::\n0::relative/app.slice/app-a-1.scope\n", std::nullopt},
        {"x:name=systemd:/app.slice/app-a-1.scope\n", std::nullopt},   // the hierarchy id must be a number
        {std::string(AppUnit::maximumTextBytes + 1, '\n') + base + "app-a-1.scope\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto unit = AppUnit::fromCgroup(c.text);
        ASSERT_EQ(unit.has_value(), c.id.has_value());
        if (!unit) continue;
        EXPECT_EQ(unit->desktopId, *c.id);
        EXPECT_EQ(unit->launcher, c.launcher);
    }
}

TEST(AppUnit, TheIdWithoutLauncherJoinsTheLauncherBack) {
    const auto unit = AppUnit::fromUnitName("app-google-chrome-12.scope");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->desktopId, "chrome");
    EXPECT_EQ(unit->idWithoutLauncher(), "google-chrome");
    EXPECT_FALSE(AppUnit::fromUnitName("app-firefox@1.service")->idWithoutLauncher());
}

// The service a process runs in, for the start-up check, and the autostart entry a generated unit stands for.
TEST(AppUnit, NamesTheProcesssOwnServiceAndTheAutostartEntryBehindIt) {
    const std::string base(apps);
    const std::pair<std::string, std::optional<std::string>> services[] = {
        {base + "y.service\n", "y.service"},
        {base + "app-x@autostart.service\n", "app-x@autostart.service"},
        {"0::/system.slice/cups.service\n", "cups.service"},
        // A group the service made below itself still belongs to it.
        {"0::/system.slice/docker.service/worker\n", "docker.service"},
        // An application's scope below the user manager's own service is no service of the process.
        {base + "app-gnome-firefox-4211.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/init.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"12:name=systemd:/system.slice/sshd.service\n", "sshd.service"},
        {"0::/\n", std::nullopt},
        {base + std::string(AppUnit::maximumTextBytes, 'a') + ".service\n", std::nullopt},
    };
    for (const auto& [text, service] : services)
        EXPECT_EQ(AppUnit::serviceOf(text), service) << text.substr(0, 120);

    EXPECT_EQ(AppUnit::autostartEntryId("app-x@autostart.service"), "x");
    EXPECT_EQ(AppUnit::autostartEntryId("app-org.gnome.Evolution\\x2dalarm\\x2dnotify@autostart.service"),
              "org.gnome.Evolution-alarm-notify");
    for (const char* none : {"x@autostart.service", "app-x@other.service", "app-@autostart.service",
                             "app-a\\x2fb@autostart.service", "app-x.service"})
        EXPECT_FALSE(AppUnit::autostartEntryId(none)) << none;
}
