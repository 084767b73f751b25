/*
 * Decodes the user-info dictionary of an agent status message into a validated signal and derives
 * the bus names the message travels under. fromUserInfo finds the fields, converts them with the
 * typed helpers, gives up on a bad required field and only then adds the optional fields that pass
 * their own checks. carryingForward can afterwards fill gaps in a decoded signal from an older
 * one. The dictionary is a vector searched linearly, in which set keeps each key unique.
 */
#include "agents/agent_wall_signal.hpp"

#include "common/text.hpp"
#include "process/agent_identity.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>

namespace pv {
namespace {

constexpr std::string_view codexProvider = "Codex";

// A missing key and a value of another kind both come back as null, so callers need one test. The
// pointer leads into the variant itself and lasts only as long as that value does.
const std::string* asText(const AgentSignalValue* value) {
    return value ? std::get_if<std::string>(value) : nullptr;
}

// Any number as a double; nothing for texts, Booleans and other kinds.
std::optional<double> asDouble(const AgentSignalValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<double> {
            using T = std::decay_t<decltype(v)>;
            // bool counts as an arithmetic type in C++, so it has to be excluded by name.
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
                return static_cast<double>(v);
            else
                return std::nullopt;
        },
        value);
}

// Any number read as an integer of type I, the way a number object answers for a narrower type: integers
// keep their low bits, fractions are cut toward zero and out-of-range or NaN fractions saturate (NaN to 0).
template <class I> std::optional<I> asInteger(const AgentSignalValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<I> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                // NaN and out-of-range values must be dealt with before the cast below, because
                // converting them to an integer is undefined behaviour.
                if (std::isnan(v)) return I{0};
                const double t = std::trunc(v);
                if (t <= static_cast<double>(std::numeric_limits<I>::min()))
                    return std::numeric_limits<I>::min();
                // digits leaves out the sign bit, so the bound is 2^31 for int32 and 2^64 for
                // uint64: the first value that no longer fits, and one a double holds exactly.
                if (t >= std::ldexp(1.0, std::numeric_limits<I>::digits))
                    return std::numeric_limits<I>::max();
                return static_cast<I>(t);
            } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
                // For example, 2^32 + 5 read as int32 gives 5.
                return static_cast<I>(v); // modular since C++20
            } else {
                return std::nullopt;
            }
        },
        value);
}

bool atMostCharacters(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return true; // never more characters than bytes
    // The prefix is as long as the whole text only when the limit cut nothing off.
    return text::prefixGraphemes(text, limit).size() == text.size();
}

bool isLowerHexKey(std::string_view text) {
    return text.size() == AgentWallSignal::sessionKeyLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isSupportedAgent(std::string_view provider) {
    const auto& names = AgentIdentity::supportedNames;
    return std::find(names.begin(), names.end(), provider) != names.end();
}

double unixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

AgentSignalBusAddress deriveBusAddress(std::string_view name) {
    // "com.brightfold.pulsevorix.agent-status": the dotted prefix is the interface (and, with slashes, the
    // object path); the last part in upper camel case is the member, as D-Bus names allow no hyphen.
    const auto dot = name.rfind('.');
    AgentSignalBusAddress address;
    address.interface = std::string(name.substr(0, dot));
    address.path = "/" + address.interface;
    std::replace(address.path.begin(), address.path.end(), '.', '/');
    bool upper = true;
    for (char c : name.substr(dot + 1)) {
        if (c == '-' || c == '_') {
            upper = true;
            continue;
        }
        // Only ASCII lower-case letters are raised; a digit or capital after a separator is copied
        // as it is.
        address.member += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return address;
}

} // namespace

void AgentSignalUserInfo::set(std::string_view key, AgentSignalValue value) {
    for (auto& [k, v] : entries_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    entries_.emplace_back(std::string(key), std::move(value));
}

// The result points into entries_, so a later set may change the value or, by growing the vector,
// leave the pointer dangling.
const AgentSignalValue* AgentSignalUserInfo::find(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key) return &v;
    return nullptr;
}

std::string AgentSignalBusAddress::matchRule() const {
    return "type='signal',path='" + path + "',interface='" + interface + "',member='" + member + "'";
}

const AgentSignalBusAddress& AgentWallSignal::busAddress() {
    // Derived once, on first use; C++ makes this initialisation thread-safe, and the reference
    // stays valid until program exit.
    static const AgentSignalBusAddress address = deriveBusAddress(notification);
    return address;
}

bool AgentWallSignal::isAllowedEvent(std::string_view event) {
    return std::find(allowedEvents.begin(), allowedEvents.end(), event) != allowedEvents.end();
}

std::optional<AgentWallSignal> AgentWallSignal::fromUserInfo(const AgentSignalUserInfo* userInfo) {
    if (!userInfo) return std::nullopt;
    return fromUserInfo(userInfo, unixNow());
}

std::optional<AgentWallSignal> AgentWallSignal::fromUserInfo(const AgentSignalUserInfo* userInfo,
                                                             double nowUnixSeconds) {
    if (!userInfo) return std::nullopt;
    const AgentSignalValue* pidValue = userInfo->find(agent_signal_key::pid);
    const AgentSignalValue* startedValue = userInfo->find(agent_signal_key::started);
    const AgentSignalValue* timestampValue = userInfo->find(agent_signal_key::timestamp);
    const std::string* provider = asText(userInfo->find(agent_signal_key::provider));
    const std::string* event = asText(userInfo->find(agent_signal_key::event));
    // Everything dereferenced below is checked here; a provider or event that is not text counts
    // as missing.
    if (!pidValue || !startedValue || !timestampValue || !provider || !event) return std::nullopt;
    const auto pid = asInteger<std::int32_t>(*pidValue);
    const auto started = asInteger<std::uint64_t>(*startedValue);
    const auto timestamp = asDouble(*timestampValue);
    if (!pid || !started || !timestamp) return std::nullopt;

    // asInteger turns a NaN pid or start time into 0, so these range checks refuse it as well.
    if (*pid < 2 || *started == 0 || !isSupportedAgent(*provider) || !isAllowedEvent(*event) ||
        !std::isfinite(*timestamp))
        return std::nullopt;
    // The negated comparison also rejects a NaN reader time. A difference of 119 seconds in either
    // direction passes, 120 does not.
    if (!(std::fabs(nowUnixSeconds - *timestamp) < clockToleranceSeconds)) return std::nullopt;

    AgentWallSignal signal(ProcessIdentity{*pid, *started}, *provider, *event, Date::fromUnix(*timestamp));
    if (const std::string* workspace = asText(userInfo->find(agent_signal_key::workspace));
        workspace && atMostCharacters(*workspace, workspaceLimit))
        signal.workspace = *workspace;
    if (const std::string* key = asText(userInfo->find(agent_signal_key::sessionKey));
        key && isLowerHexKey(*key))
        signal.sessionKey = *key;
    if (const std::string* label = asText(userInfo->find(agent_signal_key::taskLabel));
        label && atMostCharacters(*label, taskLabelLimit)) {
        signal.taskLabel = *label;
        // The time is set only together with the label, so it dates the label itself and still
        // does after being carried into a newer signal.
        signal.taskObservedAt = signal.observedAt_;
    }
    return signal;
}

AgentWallSignal AgentWallSignal::carryingForward(const AgentWallSignal& older) const {
    if (provider_ != older.provider_) return *this;
    if (provider_ == codexProvider && (!sessionKey || !older.sessionKey || *sessionKey != *older.sessionKey))
        return *this;
    // Works on a copy, so neither input changes. The older session key is deliberately left out of
    // the fields filled in below.
    AgentWallSignal result = *this;
    if (!result.workspace) result.workspace = older.workspace;
    if (!result.taskLabel) result.taskLabel = older.taskLabel;
    // A decoded signal with its own label also has its own task time, so an older time is not
    // paired with a newer label.
    if (!result.taskObservedAt) result.taskObservedAt = older.taskObservedAt;
    return result;
}

} // namespace pv
