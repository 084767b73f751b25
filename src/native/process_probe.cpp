// The C-callable process probes, over the real /proc.

#include "pv_proc_reader.hpp"
#include "pv_process.h"

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

using pv::native::ProcReader;
using pv::native::SocketTable;

namespace {

constexpr int32_t refused = EPERM;  // 1
constexpr int32_t notFound = ESRCH; // 3
constexpr int32_t identityChanged = 70;

// Through syscall(): the C library's own declarations of these two lack C linkage in some releases.
int pidfdOpen(int32_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
}

int pidfdSendSignal(int pidfd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u));
}

} // namespace

extern "C" int32_t pv_presence(int32_t pid, uint64_t startMicros) {
    if (pid <= 0 || startMicros == 0) return -1;
    return ProcReader::system().presence(pid, startMicros);
}

extern "C" int32_t pv_process(int32_t pid, PVProcessInfo* info) {
    if (info == nullptr) return 0;
    return ProcReader::system().readProcess(pid, *info);
}

extern "C" int32_t pv_ports(int32_t pid, PVPort* ports, int32_t capacity, int32_t* incomplete) {
    const SocketTable sockets = SocketTable::capture();
    return ProcReader::system().ports(pid, sockets, ports, capacity, incomplete);
}

extern "C" int32_t pv_signal(int32_t pid, uint64_t startMicros, uint32_t uid, int32_t force) {
    return pv::native::signalAdmitted(pid, startMicros, uid, force, nullptr, nullptr);
}

int32_t pv::native::signalAdmitted(int32_t pid, uint64_t startMicros, uint32_t uid, int32_t force,
                                   SignalAdmission admit, void* context) {
    if (pid < 2 || pid == getpid() || uid != getuid()) return refused;

    // Hold the process through a pidfd before checking who it is: the signal then goes to the instance that
    // was checked, or to nobody if that one has ended, never to a process that reused the id.
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        if (errno == ESRCH) return notFound;
        if (errno != ENOSYS) return errno;
    }
    // Asked before the identity is read again, so that reading proves what it read to be of this instance.
    const bool admitted = admit == nullptr || admit(context);
    PVProcessInfo scratch;
    const int32_t refusal = ProcReader::system().signalRefusal(pid, startMicros, uid, scratch);
    if (refusal != 0 || !admitted) {
        if (pidfd >= 0) close(pidfd);
        if (refusal == 0) return signalNotAdmitted;
        return refusal == 3 ? notFound : refusal == 70 ? identityChanged : refused;
    }
    const int signal = force != 0 ? SIGKILL : SIGTERM;
    // A kernel without pidfds (before 5.3) leaves only the plain send right after the check.
    const int rc = pidfd >= 0 ? pidfdSendSignal(pidfd, signal) : kill(pid, signal);
    const int error = rc == 0 ? 0 : errno;
    if (pidfd >= 0) close(pidfd);
    return error;
}
