#pragma once

// The single-instance name held by a process that is not PulseVorix (support/bus_name_squatter.cpp, built as
// PV_BUS_NAME_SQUATTER), answering Activate() as PulseVorix would; ended with the object.

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace pv::test {

class NameSquatter {
public:
    // Takes the name on the bus at `address` (queued when it has an owner); ready() once it was asked for.
    explicit NameSquatter(const std::string& address) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const char* program = PV_BUS_NAME_SQUATTER;
        const char* argv[] = {program,
                              address.c_str(),
                              "com.brightfold.pulsevorix.App",
                              "/com/brightfold/pulsevorix/App",
                              "com.brightfold.pulsevorix.App",
                              "Activate",
                              nullptr};
        if (::posix_spawn(&pid_, program, &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
    }
    ~NameSquatter() { end(); }
    NameSquatter(const NameSquatter&) = delete;
    NameSquatter& operator=(const NameSquatter&) = delete;

    pid_t pid() const { return pid_; }

    // Waits (without a deadline of its own: ctest's timeout ends a hung run) for "ready"; false when it ended
    // first.
    bool ready() {
        while (said_.find("ready\n") == std::string::npos) {
            pollfd p{output_, POLLIN, 0};
            if (output_ < 0 || ::poll(&p, 1, -1) < 0 || !readMore()) return false;
        }
        return true;
    }

    // Whether anything called the method so far: it says so before each answer, so a call that was answered
    // has been said by then.
    bool called() {
        readMore();
        return said_.find("called\n") != std::string::npos;
    }

    // Closes its input (it gives the name up and ends) and reaps it.
    void end() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        if (output_ >= 0) ::close(output_);
        output_ = -1;
    }

private:
    // False once its output has ended.
    bool readMore() {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) {
                said_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            return n < 0 && errno == EAGAIN;
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string said_;
};

} // namespace pv::test
