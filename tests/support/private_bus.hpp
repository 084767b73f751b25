#pragma once

// A private dbus-daemon for tests that need a bus of their own, such as a stand-in system bus on which the
// test itself may own logind's name.

#include "temp_folder.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pv::test {

class PrivateBus {
public:
    PrivateBus() {
        std::ofstream(folder_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type>"
               "<listen>unix:path=" << socket().string() << "</listen>"
               "<auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\"/>"
               "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
        start();
    }
    ~PrivateBus() { kill(SIGTERM); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }
    // The socket alone, without the daemon's id: a daemon started again at the same place answers to it.
    std::string socketAddress() const { return "unix:path=" + socket().string(); }
    pid_t pid() const { return pid_; }

    // Ends the daemon with `signal` and reaps it; every connection to it ends too.
    void kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, signal);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Starts a daemon at the same socket (after kill()); false when it did not start.
    bool start() {
        address_.clear();
        std::filesystem::remove(socket());
        int fds[2];
        if (::pipe(fds) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string configArg = "--config-file=" + (folder_ / "bus.conf").string();
            const std::string printArg = "--print-address=" + fd;
            ::execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", printArg.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 30000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            address_ += c;
        }
        ::close(fds[0]);
        return !address_.empty();
    }

private:
    std::filesystem::path socket() const { return folder_.path() / "socket"; }

    TempFolder folder_{"pv-bus"};
    pid_t pid_ = -1;
    std::string address_;
};

} // namespace pv::test
