#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib's types, without pulling its macros into every includer.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace pv {

// One connection to an X server (X11 or XWayland) with the few EWMH reads this program makes. A failed
// request (a window that vanished between two calls) is ignored; a connection the server dropped is marked
// broken instead of ending the process, as Xlib would by default. Not thread-safe: one user at a time.
class X11Connection {
public:
    using Window = XID;

    // Connects to `displayName` (":0"); nothing when it is empty or no server answers.
    static std::optional<X11Connection> open(const std::string& displayName);
    // The display named by $DISPLAY, or "" without one.
    static std::string displayFromEnvironment();

    X11Connection(X11Connection&& other) noexcept;
    X11Connection& operator=(X11Connection&& other) noexcept;
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    ~X11Connection();

    Display* display() const { return display_; }
    Window root() const;
    // The server dropped the connection; every later read answers nothing.
    bool broken() const;

    // An atom that already exists on the server; nothing when no client has made it.
    std::optional<unsigned long> atom(const char* name);
    // The first value of a 32-bit property of the given type ("CARDINAL", "WINDOW").
    std::optional<unsigned long> cardinal(Window window, unsigned long property, unsigned long type);
    // Every value of a 32-bit property of the given type, at most `limit` of them.
    std::vector<unsigned long> cardinals(Window window, unsigned long property, unsigned long type,
                                         long limit);
    // A text property (UTF8_STRING or STRING) of at most `maximumBytes` bytes, as valid UTF-8; empty when it
    // is unset, of another type or format, or longer.
    std::string textProperty(Window window, const char* name, long maximumBytes);
    // WM_CLASS's class part (else its instance part), as valid UTF-8; empty when unset.
    std::string windowClass(Window window);
    // _NET_WM_PID of a window, when set to a plausible process id.
    std::optional<std::int32_t> windowPID(Window window);

private:
    explicit X11Connection(Display* display) : display_(display) {}

    Display* display_ = nullptr;
};

} // namespace pv
