#pragma once

#include "common/clock.hpp"
#include "process/live_process.hpp"
#include "process/stop_result.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pv {

// The only way the monitor ends a process, and only after the user asked for it. Each process is checked
// again before anything is sent: its stop restriction, then the guarded signal probe, which holds the
// process through a pidfd and re-reads its start time and owner, so a process id that now names another
// process (or a zombie) is never signalled. It does not wait for the exit; later sampling passes confirm it.
struct ProcessControl {
    // The guarded signal probe: 0 sent, 1 refused, 3 not found, 70 identity changed, else an errno.
    using Signaller = std::int32_t (*)(std::int32_t pid, std::uint64_t startMicros, std::uint32_t uid,
                                       std::int32_t force);
    // One result per process, in the given order; SIGKILL instead of SIGTERM when `force`. Synchronous,
    // keeps no state and never throws for an outcome: one process's failure never stops the others. Any
    // thread; the system calls may block briefly, so callers keep it off the GUI thread.
    static std::vector<StopResult> stop(const std::vector<LiveProcess>& processes, bool force);
    // The same, with the signals dated by `clock`.
    static std::vector<StopResult> stop(const std::vector<LiveProcess>& processes, bool force, const Clock& clock);

    // The same with the probe and the clock replaced, for tests of every probe answer. The clock's wall
    // date, taken just before the probe is called, is stamped on a signal.
    static std::vector<StopResult> stop(const std::vector<LiveProcess>& processes, bool force,
                                        Signaller signal, const Clock& clock);

    // A check the stop makes of each process while the signal probe holds it, before the probe reads its
    // identity again: whether it may still be signalled. Whatever it reads of the process by its id is thereby
    // proven to be of the instance signalled. It runs on the stopping thread.
    using Admission = std::function<bool(const LiveProcess&)>;
    // The guarded signal probe with such a check (native::signalAdmitted): the Signaller's answers, or
    // native::signalNotAdmitted when only the check refused.
    using AdmittingSignaller = std::int32_t (*)(std::int32_t pid, std::uint64_t startMicros, std::uint32_t uid,
                                                std::int32_t force, bool (*admit)(void* context), void* context);

    // The same, signalling only the processes `admit` lets through; the others read leftApplication.
    static std::vector<StopResult> stop(const std::vector<LiveProcess>& processes, bool force, const Clock& clock,
                                        const Admission& admit);
    static std::vector<StopResult> stop(const std::vector<LiveProcess>& processes, bool force,
                                        AdmittingSignaller signal, const Clock& clock, const Admission& admit);

    static constexpr std::string_view skippedPrefix = "Skipped: ";
    // A process of an application that the check found outside that application.
    static constexpr std::string_view leftApplication = "Skipped: no longer part of the app";
    static constexpr std::string_view stopRequested = "Stop requested; checking exit";
    static constexpr std::string_view forceStopSent = "Force-stop sent; checking exit";
    static constexpr std::string_view identityChanged = "Skipped: process identity changed";
    static constexpr std::string_view alreadyExited = "Already exited";
    static constexpr std::string_view couldNotStopPrefix = "Could not stop: ";
};

} // namespace pv
