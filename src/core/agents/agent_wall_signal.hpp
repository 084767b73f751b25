#pragma once

// The one message between the agent hook and the running application: an agent status event, posted by
// the hook as a signal on the user's session bus and decoded, field by field, by the application.

#include "agents/agent_wall_activity.hpp"
#include "common/date.hpp"
#include "process/process_identity.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sd_bus_message;

namespace pv {

// One user-info value as it crossed the bus: a number of the width it was sent with, a text, a Boolean,
// or (std::monostate) a value of any other kind.
using AgentSignalValue =
    std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
                 std::int64_t, std::uint64_t, double, std::string>;

// The user-info keys of an agent status message, in the order the hook writes them.
namespace agent_signal_key {
inline constexpr std::string_view pid = "pid";
inline constexpr std::string_view started = "started";
inline constexpr std::string_view provider = "provider";
inline constexpr std::string_view event = "event";
inline constexpr std::string_view timestamp = "timestamp";
inline constexpr std::string_view sessionKey = "sessionKey";
inline constexpr std::string_view workspace = "workspace";
inline constexpr std::string_view taskLabel = "taskLabel";
inline constexpr std::array<std::string_view, 8> all{pid,       started,    provider,  event,
                                                     timestamp, sessionKey, workspace, taskLabel};
} // namespace agent_signal_key

// The user-info dictionary of one agent status message; entries keep the order they were first set in.
class AgentSignalUserInfo {
public:
    // Sets a key, replacing the value of a key that is already there.
    void set(std::string_view key, AgentSignalValue value);
    const AgentSignalValue* find(std::string_view key) const;
    const std::vector<std::pair<std::string, AgentSignalValue>>& entries() const { return entries_; }

    friend bool operator==(const AgentSignalUserInfo&, const AgentSignalUserInfo&) = default;

private:
    std::vector<std::pair<std::string, AgentSignalValue>> entries_;
};

// Where the status message travels on the session bus. All three parts come from the notification name,
// so the hook, the application and the tests cannot disagree.
struct AgentSignalBusAddress {
    std::string path;      // "/com/brightfold/pulsevorix"
    std::string interface; // "com.brightfold.pulsevorix"
    std::string member;    // "AgentStatus"
    // The match rule a listener installs to receive the message.
    std::string matchRule() const;
};

// One decoded agent status event. The only way to make one is the validating decoder fromUserInfo().
class AgentWallSignal {
public:
    static constexpr std::string_view notification = "com.brightfold.pulsevorix.agent-status";

    static constexpr std::array<std::string_view, agentEventActivities.size()> allowedEvents = [] {
        std::array<std::string_view, agentEventActivities.size()> names{};
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = agentEventActivities[i].event;
        return names;
    }();
    static bool isAllowedEvent(std::string_view event);

    // A message whose sender clock differs from the reader's by this much or more is stale (or forged
    // ahead) and dropped.
    static constexpr double clockToleranceSeconds = 120;
    static constexpr std::size_t workspaceLimit = 64; // characters
    static constexpr std::size_t taskLabelLimit = 96; // characters
    static constexpr std::size_t sessionKeyLength = 64;

    // The message as it appears on the session bus.
    static const AgentSignalBusAddress& busAddress();

    // Decodes a message against the reader's clock now (or the given Unix time). No dictionary, a bad
    // required field or a stale time gives nothing; a bad optional field leaves only that field out.
    static std::optional<AgentWallSignal> fromUserInfo(const AgentSignalUserInfo* userInfo);
    static std::optional<AgentWallSignal> fromUserInfo(const AgentSignalUserInfo* userInfo,
                                                       double nowUnixSeconds);

    // This (newer) signal with its missing workspace, task label and task time taken from the older signal
    // of the same agent session; unchanged when the providers differ, or for Codex unless both carry the
    // same session key (one Codex process can serve several sessions).
    AgentWallSignal carryingForward(const AgentWallSignal& older) const;

    // Posts the message on the user's session bus, fire and forget: without a bus, or when the bus does
    // not take the message within postTimeoutMicros, it is dropped silently.
    static constexpr std::uint64_t postTimeoutMicros = 1'000'000;
    static void post(const AgentSignalUserInfo& userInfo);

    // Reads the user-info dictionary (a{sv}) of a received message; only the keys above are kept, and a
    // text longer than longestText bytes is no usable value (it is never copied). Nothing when the message
    // body is not a dictionary of that type, or holds more than maximumEntries entries.
    static constexpr std::size_t longestText = 4096;
    static constexpr std::size_t maximumEntries = 64;
    static std::optional<AgentSignalUserInfo> userInfo(sd_bus_message* message);

    const ProcessIdentity& process() const { return process_; }
    const std::string& provider() const { return provider_; }
    const std::string& event() const { return event_; }
    // The sender's time of the event, not the time of receipt.
    Date observedAt() const { return observedAt_; }

    std::optional<std::string> workspace;
    std::optional<std::string> sessionKey;
    std::optional<std::string> taskLabel;
    // Present exactly when taskLabel came with this signal or was carried forward with it.
    std::optional<Date> taskObservedAt;

    friend bool operator==(const AgentWallSignal&, const AgentWallSignal&) = default;

private:
    AgentWallSignal(ProcessIdentity process, std::string provider, std::string event, Date observedAt)
        : process_(process), provider_(std::move(provider)), event_(std::move(event)),
          observedAt_(observedAt) {}

    ProcessIdentity process_;
    std::string provider_;
    std::string event_;
    Date observedAt_;
};

} // namespace pv
