/*
 * Adapts the C functions of pv_shell.h to the launcher interface. A successful start wraps the
 * returned handle in a session, which reads and polls through it and closes it on destruction. The
 * launcher itself holds no state, so one instance serves every caller.
 */
#include "investigations/shell_launcher.hpp"

#include "pv_shell.h"

namespace pv {
namespace {

class NativeSession final : public ShellLauncher::Session {
public:
    explicit NativeSession(PVShell* shell) : shell_(shell) {}
    ~NativeSession() override { pv_shell_close(shell_); }
    // Not copyable: two sessions with one handle would close it twice.
    NativeSession(const NativeSession&) = delete;
    NativeSession& operator=(const NativeSession&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override { return pv_shell_read(shell_, buffer, capacity); }
    bool status(std::int32_t& code) override { return pv_shell_status(shell_, &code) != 0; }

private:
    PVShell* const shell_;
};

class NativeLauncher final : public ShellLauncher {
public:
    std::unique_ptr<Session> start(const char* const* arguments, const char* const* environment,
                                   const char* directory) override {
        PVShell* shell = pv_shell_start(arguments, environment, directory);
        // Checked before wrapping, so a session made here never holds a null handle.
        if (shell == nullptr) return nullptr;
        return std::make_unique<NativeSession>(shell);
    }
};

} // namespace

std::shared_ptr<ShellLauncher> ShellLauncher::native() {
    static const std::shared_ptr<ShellLauncher> launcher = std::make_shared<NativeLauncher>();
    return launcher;
}

} // namespace pv
