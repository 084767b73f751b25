#pragma once

// The one road by which the shell start-up diagnosis starts a shell: "/bin/zsh" on its own pseudo-terminal
// through the probe layer's launcher. Behind an interface so a test can script what a shell writes and how
// it ends, and check exactly what the diagnosis asked to run.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pv {

class ShellLauncher {
public:
    // One started shell. Destroying it kills the shell's process group and session unless the shell has
    // already been reaped, reaps it and closes the terminal.
    class Session {
    public:
        virtual ~Session() = default;
        // One read that never waits: the number of bytes read, 0 when nothing was available, at the end of
        // the output or on an error.
        virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
        // Never waits. True once the shell has ended, with `code` its exit status (128 + the signal number
        // when a signal ended it, 255 when it can no longer be waited for); false while it runs, `code` 0.
        virtual bool status(std::int32_t& code) = 0;
    };

    virtual ~ShellLauncher() = default;

    // Starts "/bin/zsh" with the null-terminated argument and environment lists in `directory`. The lists
    // need to stay valid only during the call. No session when the shell could not be started; a shell that
    // cannot be executed ends with 127, a directory that cannot be entered with 126.
    virtual std::unique_ptr<Session> start(const char* const* arguments, const char* const* environment,
                                           const char* directory) = 0;

    // The probe layer's launcher: a real pseudo-terminal and a real process group.
    static std::shared_ptr<ShellLauncher> native();
};

} // namespace pv
