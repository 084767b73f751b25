#pragma once

// Which desktop application a process runs as, by what the desktop did with it: the application unit its
// control groups place it in, else the Flatpak instance whose record lies at the root of its file system
// view. The sampler names each row's application this way; a quit of an application reads it again for each
// process at the moment of the stop, so a process that has left the application since the pass (a shell a
// terminal moved into a scope of its own) is not stopped with it.

#include "process/live_process.hpp"
#include "pv_proc_reader.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct AppMembership {
    // The desktop ids the groups name, in the order they are tried: the app unit's id, then the id as it
    // reads with the unit's launcher element taken as part of it. Without an app unit, the application the
    // Flatpak record names (`flatpak` is then set); `record` reads that record and is asked only then.
    static std::vector<std::string> desktopIds(std::string_view cgroup,
                                               const std::function<bool(std::string&)>& record, bool& flatpak);

    // The application a Flatpak instance record names ([Application] name=), when that is a desktop id.
    static std::optional<std::string> flatpakApp(std::string_view record);

    // Whether the process still runs as the application its row names, read again now from `reader`'s tree:
    // its groups (or Flatpak record) name the row's desktop id, and they were read of the same instance (its
    // process id and start time). A process named by no app unit or Flatpak instance always does; one whose
    // groups cannot be read, or that has ended, does not.
    static bool holds(const native::ProcReader& reader, const LiveProcess& process);
};

} // namespace pv
