#pragma once

// A private X server (Xvfb) for tests that need a real display, and a real X client in a child process.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace pv::test {

class XvfbServer {
public:
    // Starts Xvfb on a free display; display() is empty when Xvfb is missing or did not start.
    XvfbServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Generous: a loaded machine may take long to start the server, and nothing here is timed.
        while (::poll(&p, 1, 30000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

inline void setWindowList(Display* d, Window window, const char* property, const std::vector<Window>& windows) {
    std::vector<long> items(windows.begin(), windows.end());
    XChangeProperty(d, window, XInternAtom(d, property, False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
}

// Creates a top-level window with the given class and its own pid, as an application does. With
// `pid` false the window leaves _NET_WM_PID unset.
inline Window createAppWindow(Display* d, const char* windowClass, bool pid = true) {
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XClassHint hint{const_cast<char*>("instance"), const_cast<char*>(windowClass)};
    XSetClassHint(d, window, &hint);
    if (pid) {
        const long self = ::getpid();
        XChangeProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&self), 1);
    }
    return window;
}

// What a window manager does when a window gets the focus: the root's _NET_ACTIVE_WINDOW names it.
inline void activate(Display* d, Window window) {
    setWindowList(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", {window});
    XSync(d, False);
}

// A real X client in a child process: it maps one window of `windowClass`, lists it in _NET_CLIENT_LIST,
// makes it the active window, and waits until it is killed.
class XClientProcess {
public:
    XClientProcess(const std::string& display, const char* windowClass) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            Display* d = XOpenDisplay(display.c_str());
            if (d == nullptr) ::_exit(1);
            const Window window = createAppWindow(d, windowClass);
            XMapWindow(d, window);
            setWindowList(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", {window});
            activate(d, window);
            const unsigned long id = window;
            if (::write(fds[1], &id, sizeof id) != sizeof id) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        unsigned long id = 0;
        if (::read(fds[0], &id, sizeof id) == sizeof id) window_ = id;
        ::close(fds[0]);
    }
    ~XClientProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XClientProcess(const XClientProcess&) = delete;
    XClientProcess& operator=(const XClientProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::optional<Window> window() const { return window_; }

private:
    pid_t pid_ = -1;
    std::optional<Window> window_;
};

} // namespace pv::test
