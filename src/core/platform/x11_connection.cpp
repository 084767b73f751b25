#include "platform/x11_connection.hpp"

#include "common/text.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace pv {
namespace {

// Xlib's default error handler ends the process on any failed request; a window that closes between two
// reads is ordinary here.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Connections whose server went away. Xlib calls the exit handler with its own lock state, so the set has
// its own mutex.
std::mutex brokenMutex;
std::unordered_set<const Display*>& brokenDisplays() {
    static std::unordered_set<const Display*> displays;
    return displays;
}

void markBroken(Display* display, void*) {
    std::lock_guard guard(brokenMutex);
    brokenDisplays().insert(display);
}

} // namespace

std::string X11Connection::displayFromEnvironment() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

std::optional<X11Connection> X11Connection::open(const std::string& displayName) {
    if (displayName.empty()) return std::nullopt;
    XSetErrorHandler(ignoreXError);
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return std::nullopt;
    XSetIOErrorExitHandler(display, markBroken, nullptr);
    return X11Connection(display);
}

X11Connection::X11Connection(X11Connection&& other) noexcept : display_(std::exchange(other.display_, nullptr)) {}

X11Connection& X11Connection::operator=(X11Connection&& other) noexcept {
    if (this != &other) {
        X11Connection dropped(std::exchange(display_, std::exchange(other.display_, nullptr)));
    }
    return *this;
}

X11Connection::~X11Connection() {
    if (display_ == nullptr) return;
    if (broken()) {
        // Closing would flush into the dead socket and call the exit handler again; the descriptor is all
        // that is left, and the process keeps it rather than risk that.
        return;
    }
    XCloseDisplay(display_);
}

X11Connection::Window X11Connection::root() const {
    return DefaultRootWindow(display_);
}

bool X11Connection::broken() const {
    std::lock_guard guard(brokenMutex);
    return brokenDisplays().contains(display_);
}

std::optional<unsigned long> X11Connection::atom(const char* name) {
    if (broken()) return std::nullopt;
    const Atom atom = XInternAtom(display_, name, True);
    if (atom == None) return std::nullopt;
    return atom;
}

std::vector<unsigned long> X11Connection::cardinals(Window window, unsigned long property, unsigned long type,
                                                    long limit) {
    std::vector<unsigned long> values;
    if (broken()) return values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, limit, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success)
        return values;
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (actualType != type || format != 32 || data == nullptr) return values;
    // Xlib hands 32-bit items out as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
    return values;
}

std::optional<unsigned long> X11Connection::cardinal(Window window, unsigned long property, unsigned long type) {
    const auto values = cardinals(window, property, type, 1);
    if (values.empty()) return std::nullopt;
    return values.front();
}

std::string X11Connection::textProperty(Window window, const char* name, long maximumBytes) {
    const auto property = atom(name);
    if (!property || maximumBytes <= 0) return {};
    const auto utf8 = atom("UTF8_STRING");
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length is asked in 32-bit units; one more byte than allowed tells a longer value apart.
    if (XGetWindowProperty(display_, window, *property, 0, maximumBytes / 4 + 1, False, AnyPropertyType, &actualType,
                           &format, &count, &remaining, &data) != Success)
        return {};
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    const bool text = actualType == XA_STRING || (utf8 && actualType == *utf8);
    if (!text || format != 8 || data == nullptr || remaining != 0 || count > static_cast<unsigned long>(maximumBytes))
        return {};
    return text::validUtf8(std::string_view(reinterpret_cast<const char*>(data), count));
}

std::string X11Connection::windowClass(Window window) {
    if (broken()) return {};
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0) return {};
    std::string name = hint.res_class ? hint.res_class : (hint.res_name ? hint.res_name : "");
    if (hint.res_class) XFree(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    return text::validUtf8(name);
}

std::optional<std::int32_t> X11Connection::windowPID(Window window) {
    const auto property = atom("_NET_WM_PID");
    if (!property) return std::nullopt;
    const auto pid = cardinal(window, *property, XA_CARDINAL);
    if (!pid || *pid == 0 || *pid >= 0x7fffffff) return std::nullopt;
    return static_cast<std::int32_t>(*pid);
}

} // namespace pv
