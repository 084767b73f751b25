#include "graphical_session.hpp"

#include "common/descriptor_io.hpp"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

} // namespace

std::vector<std::string> GraphicalSession::platformNames(const std::optional<std::string>& platform) {
    if (!platform) return {"xcb", "wayland"};
    std::vector<std::string> names;
    std::string_view rest = *platform;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        std::string_view entry = rest.substr(0, semicolon);
        // "name:option=value,..." names the platform before the colon.
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty()) names.emplace_back(entry);
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return names;
}

namespace {

// libxcb's connection calls, opened only when the window road asks: the command-line roads never map it.
bool x11Reachable(const std::string& display) {
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(library, "xcb_disconnect"));
    bool reached = false;
    if (connect && hasError && disconnect) {
        // Authorisation is part of the connection set-up, so a server that would refuse Qt is unreachable too.
        void* connection = connect(display.c_str(), nullptr);
        reached = connection != nullptr && hasError(connection) == 0;
        if (connection != nullptr) disconnect(connection);
    }
    ::dlclose(library);
    return reached;
}

bool waylandReachable(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

GraphicalSession::Environment GraphicalSession::Environment::ofProcess() {
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("WAYLAND_SOCKET"), variable("XDG_RUNTIME_DIR")};
}

GraphicalSession::Probes GraphicalSession::systemProbes() {
    return {x11Reachable, waylandReachable};
}

bool GraphicalSession::reachable(const Environment& environment, const Probes& probes) {
    for (const std::string& name : platformNames(environment.platform)) {
        if (name == "xcb") {
            if (environment.display && probes.x11(*environment.display)) return true;
        } else if (name.starts_with("wayland")) {
            if (environment.waylandSocket) return true;
            if (!environment.waylandDisplay) continue;
            const std::string& socket = *environment.waylandDisplay;
            if (socket.starts_with('/')) {
                if (probes.wayland(socket)) return true;
            } else if (environment.runtimeDir && probes.wayland(*environment.runtimeDir + "/" + socket)) {
                return true;
            }
        } else {
            return true; // offscreen, minimal, vnc, eglfs, linuxfb: no display to reach
        }
    }
    return false;
}

} // namespace pv
