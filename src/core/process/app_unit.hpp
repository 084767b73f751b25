#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The desktop application a process was started as, read from the control group the desktop put it in.
// Desktops start each application in a systemd unit of its own below the user manager's app.slice, named
// after the application's desktop entry:
//     app-[<launcher>-]<desktop id>[@<instance>].service
//     app-[<launcher>-]<desktop id>-<instance>.scope
// where dashes inside the id are written "\x2d" (as systemd escapes any byte) and the launcher ("gnome",
// "flatpak", ...) may be left out. Terminal tabs (vte-spawn-*.scope), login sessions, the user manager
// itself, services and everything outside app.slice name no application. Pure; any thread.
struct AppUnit {
    // The longest cgroup text worth looking at: far above the few lines a process belongs to.
    static constexpr std::size_t maximumTextBytes = 16 * 1024;

    std::string desktopId;               // the entry's id, unescaped, without ".desktop"
    std::optional<std::string> launcher; // the element before the id, when there is one

    // The application of a process from its /proc/PID/cgroup text: the unified hierarchy's line ("0::/..."),
    // else, on a system that still mounts the legacy hierarchies alone, the name=systemd line. Nothing when
    // the process is in no application unit.
    static std::optional<AppUnit> fromCgroup(std::string_view text);

    // The application a unit name (the last element of a cgroup path) stands for, by the convention above.
    static std::optional<AppUnit> fromUnitName(std::string_view unit);

    // The service unit a process runs in, from its /proc/PID/cgroup text: the deepest ".service" element of
    // its path ("app.slice/y.service" gives "y.service"), unless a scope lies below it (an application's scope
    // below the user manager's own service is no service of the process). Nothing for text over
    // maximumTextBytes or a process in no service.
    static std::optional<std::string> serviceOf(std::string_view cgroupText);

    // The desktop id of the autostart entry systemd's xdg-autostart generator made a unit from: it names the
    // unit for "<id>.desktop" "app-<id>@autostart.service", with the id escaped. Nothing for any other unit.
    static std::optional<std::string> autostartEntryId(std::string_view unit);

    // The id as it reads when the element taken as the launcher belongs to the id instead: launchers that
    // leave the dashes of an id unescaped write "app-google-chrome-1.scope". Nothing without a launcher.
    std::optional<std::string> idWithoutLauncher() const;

    friend bool operator==(const AppUnit&, const AppUnit&) = default;
};

} // namespace pv
