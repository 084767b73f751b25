#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pv {

// The desktop's registry of running applications, for the one action that asks an application to quit
// instead of signalling its processes: the application can then ask the user to save first.
class RunningApplicationRegistry {
public:
    virtual ~RunningApplicationRegistry() = default;

    // The bundle folder of the registered application whose own process has this id; nothing when no
    // registered application runs as that process or the desktop knows no bundle for it.
    virtual std::optional<std::string> applicationBundle(std::int32_t pid) const = 0;

    // Asks the application running as this process to quit; whether the desktop accepted the request
    // (nothing is forced).
    virtual bool terminate(std::int32_t pid) = 0;

    // The registry of this desktop. Linux desktops register windows and desktop entries, never an
    // application bundle folder, so no running application can be matched to a process's bundle and
    // every quit signals processes instead.
    static std::unique_ptr<RunningApplicationRegistry> system();
};

} // namespace pv
