#include "process/process_control.hpp"

#include "pv_proc_reader.hpp"
#include "pv_process.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace pv {
namespace {

constexpr std::int32_t probeRefused = 1;
constexpr std::int32_t probeNotFound = 3;
constexpr std::int32_t probeIdentityChanged = 70;

// The system's description of an error number. strerror is not safe off the main thread; the GNU form of
// strerror_r returns either the buffer or a static text.
std::string errorDescription(int error) {
    char buffer[256] = {};
    return strerror_r(error, buffer, sizeof buffer);
}

// The result for one process: its restriction, else what the probe that `send` asks answered.
template <class Send>
StopResult outcome(const LiveProcess& process, bool force, const Clock& clock, Send send) {
    if (const auto restriction = process.stopRestriction())
        return {process, std::string(ProcessControl::skippedPrefix) + std::string(*restriction), false, {}};

    const Date date = clock.now();
    const std::int32_t answer = send();
    switch (answer) {
    case 0:
        return {process, std::string(force ? ProcessControl::forceStopSent : ProcessControl::stopRequested),
                true, date};
    case probeIdentityChanged:
        return {process, std::string(ProcessControl::identityChanged), false, {}};
    case probeNotFound:
        return {process, std::string(ProcessControl::alreadyExited), false, {}};
    case native::signalNotAdmitted:
        return {process, std::string(ProcessControl::leftApplication), false, {}};
    default:
        // The probe's own refusal (the path or owner turned protected since sampling) is the
        // operation-not-permitted error, and reads as such.
        const int error = answer == probeRefused ? EPERM : answer;
        return {
            process, std::string(ProcessControl::couldNotStopPrefix) + errorDescription(error), false, {}};
    }
}

} // namespace

std::vector<StopResult> ProcessControl::stop(const std::vector<LiveProcess>& processes, bool force) {
    return stop(processes, force, *Clock::system());
}

std::vector<StopResult> ProcessControl::stop(const std::vector<LiveProcess>& processes, bool force,
                                             const Clock& clock) {
    return stop(processes, force, &pv_signal, clock);
}

std::vector<StopResult> ProcessControl::stop(const std::vector<LiveProcess>& processes, bool force,
                                             Signaller signal, const Clock& clock) {
    std::vector<StopResult> results;
    results.reserve(processes.size());
    for (const auto& process : processes)
        results.push_back(outcome(process, force, clock, [&] {
            return signal(process.id().pid, process.id().started, process.uid(), force ? 1 : 0);
        }));
    return results;
}

std::vector<StopResult> ProcessControl::stop(const std::vector<LiveProcess>& processes, bool force,
                                             const Clock& clock, const Admission& admit) {
    return stop(processes, force, &native::signalAdmitted, clock, admit);
}

std::vector<StopResult> ProcessControl::stop(const std::vector<LiveProcess>& processes, bool force,
                                             AdmittingSignaller signal, const Clock& clock,
                                             const Admission& admit) {
    struct Check {
        const Admission* admit;
        const LiveProcess* process;
    };
    const auto ask = [](void* context) {
        const auto* check = static_cast<const Check*>(context);
        // A check that cannot answer (it ran out of memory) lets nothing through.
        try {
            return !*check->admit || (*check->admit)(*check->process);
        } catch (...) {
            return false;
        }
    };
    std::vector<StopResult> results;
    results.reserve(processes.size());
    for (const auto& process : processes)
        results.push_back(outcome(process, force, clock, [&] {
            Check check{&admit, &process};
            return signal(process.id().pid, process.id().started, process.uid(), force ? 1 : 0, ask, &check);
        }));
    return results;
}

} // namespace pv
