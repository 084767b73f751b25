#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pv {

// An application the desktop knows as running, found by its process id.
struct RunningApplication {
    std::int32_t pid = 0;
    // The application's bundle folder; empty when the platform knows none.
    std::optional<std::string> bundlePath;
};

// The desktop's registry of running applications, for the one action that asks an application to quit
// instead of signalling its processes: the application can then ask the user to save first.
class RunningApplicationRegistry {
public:
    virtual ~RunningApplicationRegistry() = default;

    // The registered application whose own process has this id, or nothing.
    virtual std::optional<RunningApplication> application(std::int32_t pid) const = 0;

    // Asks the application to quit; whether the platform accepted the request (nothing is forced).
    virtual bool terminate(const RunningApplication& application) = 0;

    // The registry of this desktop. Linux desktops register windows and desktop entries, never an
    // application bundle folder, so no running application can be matched to a process's bundle and
    // every quit signals processes instead.
    static std::unique_ptr<RunningApplicationRegistry> system();
};

} // namespace pv
