// The agent status message on the session bus: one signal whose single argument is the user-info
// dictionary as a{sv}, "pid" sent as int32, "started" as uint64, "timestamp" as double, texts as strings.

#include "agents/agent_wall_signal.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace pv {
namespace {

// Uses the monotonic clock so that setting the system time cannot stretch or shorten a timeout.
std::uint64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// The D-Bus type character of each value kind; std::monostate has none and is never written.
template <class T> constexpr char busType() {
    if constexpr (std::is_same_v<T, bool>)
        return SD_BUS_TYPE_BOOLEAN;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return SD_BUS_TYPE_BYTE;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return SD_BUS_TYPE_INT16;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return SD_BUS_TYPE_UINT16;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return SD_BUS_TYPE_INT32;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return SD_BUS_TYPE_UINT32;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return SD_BUS_TYPE_INT64;
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return SD_BUS_TYPE_UINT64;
    else if constexpr (std::is_same_v<T, double>)
        return SD_BUS_TYPE_DOUBLE;
    else if constexpr (std::is_same_v<T, std::string>)
        return SD_BUS_TYPE_STRING;
    else
        return 0;
}

// Writes one value wrapped in a variant, as a{sv} requires. A negative result is an sd-bus error
// code and leaves the message half built, so the caller must not send it.
int appendValue(sd_bus_message* m, const AgentSignalValue& value) {
    return std::visit(
        [m](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            constexpr char type = busType<T>();
            if constexpr (type == 0) {
                return -EINVAL;
            } else {
                // A variant's contents are named by a signature string, here one type character
                // and its terminator, such as "s" for a text.
                const char signature[2] = {type, 0};
                int r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature);
                if (r < 0) return r;
                if constexpr (std::is_same_v<T, std::string>) {
                    // sd-bus takes a string as the character pointer itself, but the other basic
                    // types through a pointer to the value. The text ends at its first NUL.
                    r = sd_bus_message_append_basic(m, type, v.c_str());
                } else if constexpr (std::is_same_v<T, bool>) {
                    const int b = v ? 1 : 0; // D-Bus Booleans travel as 32-bit integers
                    r = sd_bus_message_append_basic(m, type, &b);
                } else {
                    r = sd_bus_message_append_basic(m, type, &v);
                }
                if (r < 0) return r;
                return sd_bus_message_close_container(m);
            }
        },
        value);
}

// Builds the array entry by entry, key before value, closing each container before its parent. An
// empty dictionary still yields a valid, empty array.
int appendUserInfo(sd_bus_message* m, const AgentSignalUserInfo& userInfo) {
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    if (r < 0) return r;
    for (const auto& [key, value] : userInfo.entries()) {
        // Skipped before the entry is opened, because a dictionary entry with a key and no value
        // could not be closed.
        if (std::holds_alternative<std::monostate>(value)) continue;
        if ((r = sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv")) < 0) return r;
        if ((r = sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, key.c_str())) < 0) return r;
        if ((r = appendValue(m, value)) < 0) return r;
        if ((r = sd_bus_message_close_container(m)) < 0) return r;
    }
    return sd_bus_message_close_container(m);
}

// Drives the connection until the queued message has been handed to the bus, or the time is up. The bus
// reads what was written even after the connection closes, so nothing needs an answer.
void flushWithin(sd_bus* bus, std::uint64_t timeoutMicros) {
    const std::uint64_t deadline = monotonicMicros() + timeoutMicros;
    for (;;) {
        std::uint64_t queued = 0;
        if (sd_bus_get_n_queued_write(bus, &queued) < 0 || queued == 0) return;
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) return;
        // A positive result means sd-bus made progress and may have more to do, so the queue is
        // checked again before any waiting.
        if (r > 0) continue;
        const std::uint64_t now = monotonicMicros();
        // Must come before the subtraction below, which is unsigned and would wrap to a huge wait
        // once the deadline has passed.
        if (now >= deadline) return;
        if (sd_bus_wait(bus, deadline - now) < 0) return;
    }
}

// T must have exactly the width that sd-bus writes for the type, since the value goes through an
// untyped pointer. A failed read gives std::monostate, so it cannot be mistaken for a real zero.
template <class T> AgentSignalValue readBasic(sd_bus_message* m, char type) {
    T value{};
    if (sd_bus_message_read_basic(m, type, &value) <= 0) return std::monostate{};
    return value;
}

// Reads one variant; a kind the dictionary has no use for is skipped and kept as std::monostate.
AgentSignalValue readVariant(sd_bus_message* m, const char* contents) {
    // contents is the variant's inner signature. Only a single character can be a basic type;
    // something like "ai" is skipped whole, which leaves the read position after the variant.
    if (contents == nullptr || contents[0] == 0 || contents[1] != 0) {
        sd_bus_message_skip(m, "v");
        return std::monostate{};
    }
    const char type = contents[0];
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents) <= 0) return std::monostate{};
    AgentSignalValue value;
    switch (type) {
    case SD_BUS_TYPE_BOOLEAN: {
        // sd-bus stores a Boolean as an int, so reading straight into a bool would write past it.
        int b = 0;
        if (sd_bus_message_read_basic(m, type, &b) > 0) value = b != 0;
        break;
    }
    case SD_BUS_TYPE_BYTE:
        value = readBasic<std::uint8_t>(m, type);
        break;
    case SD_BUS_TYPE_INT16:
        value = readBasic<std::int16_t>(m, type);
        break;
    case SD_BUS_TYPE_UINT16:
        value = readBasic<std::uint16_t>(m, type);
        break;
    case SD_BUS_TYPE_INT32:
        value = readBasic<std::int32_t>(m, type);
        break;
    case SD_BUS_TYPE_UINT32:
        value = readBasic<std::uint32_t>(m, type);
        break;
    case SD_BUS_TYPE_INT64:
        value = readBasic<std::int64_t>(m, type);
        break;
    case SD_BUS_TYPE_UINT64:
        value = readBasic<std::uint64_t>(m, type);
        break;
    case SD_BUS_TYPE_DOUBLE:
        value = readBasic<double>(m, type);
        break;
    case SD_BUS_TYPE_STRING: {
        // sd-bus hands out the text where it lies in the message; one longer than any field can hold is
        // never copied.
        const char* s = nullptr;
        if (sd_bus_message_read_basic(m, type, &s) > 0 && s &&
            ::strnlen(s, AgentWallSignal::longestText + 1) <= AgentWallSignal::longestText)
            value = std::string(s);
        break;
    }
    default:
        // The unread value has to be consumed, because sd-bus refuses to leave a container before
        // its end.
        sd_bus_message_skip(m, contents);
        break;
    }
    sd_bus_message_exit_container(m);
    return value;
}

bool isListedKey(std::string_view key) {
    return std::find(agent_signal_key::all.begin(), agent_signal_key::all.end(), key) !=
           agent_signal_key::all.end();
}

} // namespace

// Opens a connection of its own for one message and closes it again. Each step in the condition
// runs only if the one before succeeded, and every outcome after opening goes through the same
// cleanup.
void AgentWallSignal::post(const AgentSignalUserInfo& userInfo) {
    const AgentSignalBusAddress& address = busAddress();
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return;
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_signal(bus, &message, address.path.c_str(), address.interface.c_str(),
                                  address.member.c_str()) >= 0 &&
        appendUserInfo(message, userInfo) >= 0 && sd_bus_send(bus, message, nullptr) >= 0)
        flushWithin(bus, postTimeoutMicros);
    // The message is still null if creating it failed, which sd-bus accepts here.
    sd_bus_message_unref(message);
    sd_bus_close(bus);
    sd_bus_unref(bus);
}

std::optional<AgentSignalUserInfo> AgentWallSignal::userInfo(sd_bus_message* message) {
    if (message == nullptr || sd_bus_message_has_signature(message, "a{sv}") <= 0) return std::nullopt;
    // Goes back to the start of the whole message, so a message that was already partly read
    // decodes the same way.
    sd_bus_message_rewind(message, 1);
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}") <= 0) return std::nullopt;
    AgentSignalUserInfo info;
    std::size_t entries = 0;
    // Entering returns 0 at the end of the array, which ends the loop normally.
    while (sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        // Counts entries with unlisted keys too, so the 65th entry ends the decoding whatever it
        // holds.
        if (++entries > maximumEntries) return std::nullopt;
        const char* key = nullptr;
        if (sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &key) <= 0 || key == nullptr)
            return std::nullopt;
        if (isListedKey(key)) {
            char type = 0;
            const char* contents = nullptr;
            // Peeking leaves the read position alone and supplies the inner signature that
            // readVariant needs to enter the variant.
            if (sd_bus_message_peek_type(message, &type, &contents) <= 0 || type != SD_BUS_TYPE_VARIANT)
                return std::nullopt;
            // A repeated key takes its last value. An unusable value is stored as std::monostate,
            // which fromUserInfo rejects for a required field and ignores for an optional one.
            info.set(key, readVariant(message, contents));
        } else if (sd_bus_message_skip(message, "v") < 0) {
            return std::nullopt;
        }
        // Fails if part of the entry is still unread, for instance after a value that could not be
        // read, and the whole message is then dropped.
        if (sd_bus_message_exit_container(message) < 0) return std::nullopt;
    }
    sd_bus_message_exit_container(message);
    return info;
}

} // namespace pv
