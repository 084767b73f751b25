#pragma once

#include "process/process_identity.hpp"

#include <cstdint>
#include <optional>

namespace pv {

// Whether one process instance (pid and start time together) is still alive. "Gone" is said only when the
// kernel shows that instance has ended, been replaced or become a zombie; when the probe cannot read the
// process the answer is `unknown`, so a process that merely hides behind permissions is never declared
// gone.
class ProcessPresence {
public:
    enum Value : std::int32_t { unknown = -1, gone = 0, observed = 1 };

    constexpr ProcessPresence(Value value) : value_(value) {}

    // Exactly -1, 0 and 1 give a presence; every other integer gives nothing.
    static constexpr std::optional<ProcessPresence> fromRaw(std::int64_t raw) {
        switch (raw) {
        case -1:
            return ProcessPresence(unknown);
        case 0:
            return ProcessPresence(gone);
        case 1:
            return ProcessPresence(observed);
        default:
            return std::nullopt;
        }
    }

    // The probe's answer: 1 observed, 0 gone, anything else (including its own -1) unknown.
    static constexpr ProcessPresence fromProbeResult(std::int32_t result) {
        return result == 1 ? observed : result == 0 ? gone : unknown;
    }

    // Reads the live process table once; blocks only for that one probe and may run on any thread.
    static ProcessPresence inspect(const ProcessIdentity& identity);

    constexpr std::int32_t rawValue() const { return value_; }
    constexpr operator Value() const { return value_; }

private:
    Value value_;
};

} // namespace pv
