#pragma once

// A desktop whose front application, running applications and answer to quit requests the test chooses.

#include "platform/desktop_session.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace pv::test {

struct ScriptedDesktop : DesktopSession {
    std::optional<FrontmostApplication> front;
    std::map<std::int32_t, RunningApplication> running;
    // Whether a quit request is accepted, and the processes that were asked.
    bool acceptsQuit = true;
    std::vector<std::int32_t> quitRequests;

    std::optional<FrontmostApplication> frontmostApplication() override { return front; }
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override {
        const auto it = running.find(pid);
        return it == running.end() ? std::nullopt : std::optional(it->second);
    }
    bool terminate(std::int32_t pid) override {
        quitRequests.push_back(pid);
        return acceptsQuit;
    }
};

} // namespace pv::test
