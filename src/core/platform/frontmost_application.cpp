#include "platform/frontmost_application.hpp"

#include "common/text.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

namespace pv {
namespace {

constexpr std::uintmax_t maximumDesktopEntryBytes = 64 * 1024;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// A failed request (a window that vanished between two calls) must not end the process: Xlib's default
// handler exits.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

std::optional<unsigned long> cardinalProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success)
        return std::nullopt;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (actualType != type || format != 32 || count < 1 || data == nullptr) return std::nullopt;
    return *reinterpret_cast<unsigned long*>(data);
}

// "Name=" of the [Desktop Entry] group (the untranslated one).
std::optional<std::string> desktopEntryName(const std::filesystem::path& file, std::string* wmClass) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) ||
        std::filesystem::file_size(file, ec) > maximumDesktopEntryBytes)
        return std::nullopt;
    std::ifstream in(file);
    std::string line, name;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        if (line.starts_with("Name=")) name = line.substr(5);
        if (wmClass && line.starts_with("StartupWMClass=")) *wmClass = line.substr(15);
    }
    if (name.empty()) return std::nullopt;
    return text::validUtf8(name);
}

} // namespace

std::vector<std::filesystem::path> FrontmostApplication::applicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const auto dir = dirs.substr(0, colon);
        if (!dir.empty()) folders.emplace_back(std::filesystem::path(dir) / "applications");
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return folders;
}

std::optional<FrontmostApplication::DesktopEntry>
FrontmostApplication::desktopEntry(const std::string& windowClass,
                                   const std::vector<std::filesystem::path>& applicationFolders) {
    if (windowClass.empty() || windowClass.find('/') != std::string::npos) return std::nullopt;
    const std::string folded = text::foldCase(windowClass);
    for (const auto& folder : applicationFolders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const auto& path = it->path();
            if (path.extension() != ".desktop") continue;
            const std::string id = path.stem().string();
            std::string startupClass;
            const auto name = desktopEntryName(path, &startupClass);
            if (!name) continue;
            if (text::foldCase(id) == folded || startupClass == windowClass) return DesktopEntry{id, *name};
        }
    }
    return std::nullopt;
}

std::optional<FrontmostApplication> FrontmostApplication::current() {
    const char* displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0') return std::nullopt;
    XSetErrorHandler(ignoreXError);
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    Display* d = display.get();
    const Atom activeWindow = XInternAtom(d, "_NET_ACTIVE_WINDOW", True);
    const Atom wmPID = XInternAtom(d, "_NET_WM_PID", True);
    if (activeWindow == None) return std::nullopt;
    const auto window = cardinalProperty(d, DefaultRootWindow(d), activeWindow, XA_WINDOW);
    if (!window || *window == 0) return std::nullopt;

    XClassHint hint{};
    if (XGetClassHint(d, static_cast<Window>(*window), &hint) == 0) return std::nullopt;
    std::string windowClass = hint.res_class ? hint.res_class : (hint.res_name ? hint.res_name : "");
    if (hint.res_class) XFree(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    windowClass = text::validUtf8(windowClass);
    if (windowClass.empty()) return std::nullopt;

    FrontmostApplication app;
    if (auto entry = desktopEntry(windowClass, applicationFolders())) {
        app.name = entry->name;
        app.bundleID = entry->id;
    } else {
        app.name = windowClass;
    }
    if (wmPID != None)
        if (auto pid = cardinalProperty(d, static_cast<Window>(*window), wmPID, XA_CARDINAL);
            pid && *pid > 0 && *pid < 0x7fffffff)
            app.pid = static_cast<int>(*pid);
    return app;
}

} // namespace pv
