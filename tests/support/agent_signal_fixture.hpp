#pragma once

// Agent status signals made the only way the program makes them: decoded from a message, here one sent at
// `observedAt` and read at that same moment.

#include "agents/agent_wall_signal.hpp"
#include "common/date.hpp"
#include "process/process_identity.hpp"

#include <optional>
#include <stdexcept>
#include <string>

namespace pv::test {

struct SignalSpec {
    ProcessIdentity process;
    std::string provider = "Claude";
    std::string event = "PreToolUse";
    Date observedAt;
    std::optional<std::string> sessionKey{};
    std::optional<std::string> workspace{};
    std::optional<std::string> taskLabel{};

    AgentWallSignal build() const {
        AgentSignalUserInfo info;
        info.set("pid", process.pid);
        info.set("started", process.started);
        info.set("provider", provider);
        info.set("event", event);
        info.set("timestamp", observedAt.unixSeconds());
        if (sessionKey) info.set("sessionKey", *sessionKey);
        if (workspace) info.set("workspace", *workspace);
        if (taskLabel) info.set("taskLabel", *taskLabel);
        auto signal = AgentWallSignal::fromUserInfo(&info, observedAt.unixSeconds());
        if (!signal) throw std::invalid_argument("the crafted agent signal does not decode");
        return *signal;
    }
};

// A valid session key: 64 lower-case hexadecimal digits made of one repeated digit.
inline std::string sessionKey(char digit) {
    return std::string(64, digit);
}

} // namespace pv::test
