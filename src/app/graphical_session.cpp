#include "graphical_session.hpp"

#include "common/descriptor_io.hpp"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// One platform QT_QPA_PLATFORM names: "name:option=value:option...".
struct PlatformEntry {
    std::string name;
    std::vector<std::string> options;
};

std::vector<PlatformEntry> platformEntries(const std::optional<std::string>& platform) {
    if (!platform) return {{"xcb", {}}, {"wayland", {}}};
    std::vector<PlatformEntry> entries;
    std::string_view rest = *platform;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        std::string_view entry = rest.substr(0, semicolon);
        PlatformEntry parsed;
        parsed.name = std::string(entry.substr(0, entry.find(':')));
        for (auto colon = entry.find(':'); colon != std::string_view::npos;) {
            const auto next = entry.find(':', colon + 1);
            parsed.options.emplace_back(entry.substr(colon + 1, next == std::string_view::npos ? next : next - colon - 1));
            colon = next;
        }
        if (!parsed.name.empty()) entries.push_back(std::move(parsed));
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return entries;
}

// The framebuffer linuxfb draws on: its "fb=" option, else the first of the usual devices.
std::vector<std::string> linuxfbDevices(const PlatformEntry& entry) {
    for (const std::string& option : entry.options)
        if (option.starts_with("fb=")) return {option.substr(3)};
    return {"/dev/fb0", "/dev/graphics/fb0"};
}

// A flag Qt reads as a number: set when it is a whole number other than 0.
bool isSet(const std::optional<std::string>& flag) {
    if (!flag) return false;
    char* end = nullptr;
    const long value = std::strtol(flag->c_str(), &end, 0);
    return end != flag->c_str() && *end == '\0' && value != 0;
}

} // namespace

std::vector<std::string> GraphicalSession::platformNames(const std::optional<std::string>& platform) {
    std::vector<std::string> names;
    for (auto& entry : platformEntries(platform))
        names.push_back(std::move(entry.name));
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

// A framebuffer device that opens (read-only is enough for Qt) and answers as one.
bool framebufferOpens(const std::string& path) {
    const Descriptor device(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    fb_fix_screeninfo info{};
    return device.get() >= 0 && ::ioctl(device.get(), FBIOGET_FSCREENINFO, &info) == 0;
}

// A DRM card node that opens for reading and writing, as Qt's KMS code opens it.
bool drmCardOpens() {
    DIR* folder = ::opendir("/dev/dri");
    if (folder == nullptr) return false;
    bool opens = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (!std::string_view(entry->d_name).starts_with("card")) continue;
        const std::string path = std::string("/dev/dri/") + entry->d_name;
        const Descriptor device(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat info {};
        if (device.get() >= 0 && ::fstat(device.get(), &info) == 0 && S_ISCHR(info.st_mode)) {
            opens = true;
            break;
        }
    }
    ::closedir(folder);
    return opens;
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
    return {variable("QT_QPA_PLATFORM"),          variable("DISPLAY"),       variable("WAYLAND_DISPLAY"),
            variable("WAYLAND_SOCKET"),           variable("XDG_RUNTIME_DIR"), variable("QT_QPA_EGLFS_INTEGRATION"),
            variable("QT_QPA_EGLFS_FB"),          variable("QT_QPA_FB_DRM")};
}

GraphicalSession::Probes GraphicalSession::systemProbes() {
    return {x11Reachable, waylandReachable, framebufferOpens, drmCardOpens};
}

bool GraphicalSession::reachable(const Environment& environment, const Probes& probes) {
    for (const PlatformEntry& entry : platformEntries(environment.platform)) {
        const std::string& name = entry.name;
        // Qt creates these whatever the console holds and aborts when the device then fails to open, so the
        // answer is theirs: no later platform in the list is tried.
        if (name == "linuxfb") {
            if (isSet(environment.framebufferDrm)) return probes.drmCard();
            for (const std::string& device : linuxfbDevices(entry))
                if (probes.framebuffer(device)) return true;
            return false;
        }
        if (name == "eglfs") {
            const std::string integration =
                environment.eglfsIntegration ? *environment.eglfsIntegration
                                             : (environment.display ? "eglfs_x11" : "eglfs_kms");
            if (integration == "eglfs_x11") return environment.display && probes.x11(*environment.display);
            if (integration == "eglfs_kms" || integration == "eglfs_kms_egldevice") return probes.drmCard();
            if (integration == "none")
                return probes.framebuffer(environment.eglfsFramebuffer ? *environment.eglfsFramebuffer : "/dev/fb0");
            return true; // an integration of its own: Qt's to judge
        }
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
            return true; // offscreen, minimal, vnc: no display to reach
        }
    }
    return false;
}

} // namespace pv
