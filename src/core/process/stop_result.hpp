#pragma once

#include "common/date.hpp"
#include "process/live_process.hpp"

#include <optional>
#include <string>

namespace pv {

// The outcome of one stop request.
struct StopResult {
    LiveProcess process;            // as it was when the stop was requested
    std::string message;            // the outcome in words
    bool signalSent = false;        // a termination signal was delivered
    std::optional<Date> signalDate; // when it was sent; empty when none was
};

} // namespace pv
