#include "live/atspi_accessibility.hpp"

#include "agents/bus_connection.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace pv {
namespace {

constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";
constexpr std::size_t addressCap = 4096;

struct MessageRef {
    sd_bus_message* m = nullptr;
    ~MessageRef() { sd_bus_message_unref(m); }
};

struct ErrorRef {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~ErrorRef() { sd_bus_error_free(&e); }
};

bool isUniqueName(const char* name) {
    return name != nullptr && name[0] == ':';
}

// A lost connection, as opposed to an answer: the bus itself went away.
bool connectionLost(int r) {
    return r == -ECONNRESET || r == -ENOTCONN || r == -EPIPE || r == -ESHUTDOWN || r == -ECONNREFUSED;
}

} // namespace

// The bus's callback, handed on to the service it was registered for.
struct AtspiNameWatch {
    static int changed(sd_bus_message* message, void* service, sd_bus_error*) {
        static_cast<AtspiAccessibility*>(service)->noteNameChange(message);
        return 0;
    }
};

AtspiAccessibility::AtspiAccessibility(std::string sessionBusAddress) : sessionAddress_(std::move(sessionBusAddress)) {}

AtspiAccessibility::~AtspiAccessibility() {
    dropAccessibilityBus();
    sd_bus_flush_close_unref(session_);
}

bool AtspiAccessibility::connectSession() {
    if (session_ != nullptr && sd_bus_is_open(session_) > 0) return true;
    sd_bus_flush_close_unref(session_);
    session_ = openBusConnection(sessionAddress_);
    if (session_ != nullptr && sd_bus_set_method_call_timeout(session_, callTimeoutMicros) < 0)
        session_ = sd_bus_flush_close_unref(session_);
    return session_ != nullptr;
}

// The launcher's IsEnabled property, asked without starting the launcher: a desktop that runs none has no
// accessibility support on.
bool AtspiAccessibility::readEnabled() {
    MessageRef call, reply;
    ErrorRef error;
    int r = sd_bus_message_new_method_call(session_, &call.m, launcherName, launcherPath,
                                           "org.freedesktop.DBus.Properties", "Get");
    if (r >= 0) r = sd_bus_message_set_auto_start(call.m, 0);
    if (r >= 0) r = sd_bus_message_append(call.m, "ss", statusInterface, "IsEnabled");
    if (r >= 0) r = sd_bus_call(session_, call.m, callTimeoutMicros, &error.e, &reply.m);
    int enabled = 0;
    if (r >= 0) r = sd_bus_message_read(reply.m, "v", "b", &enabled);
    return r >= 0 && enabled != 0;
}

bool AtspiAccessibility::connectAccessibilityBus() {
    if (bus_ != nullptr && sd_bus_is_open(bus_) > 0) return true;
    dropAccessibilityBus();
    MessageRef call, reply;
    ErrorRef error;
    int r = sd_bus_message_new_method_call(session_, &call.m, launcherName, launcherPath, launcherInterface,
                                           "GetAddress");
    if (r >= 0) r = sd_bus_message_set_auto_start(call.m, 0);
    if (r >= 0) r = sd_bus_call(session_, call.m, callTimeoutMicros, &error.e, &reply.m);
    const char* address = nullptr;
    if (r >= 0) r = sd_bus_message_read(reply.m, "s", &address);
    if (r < 0 || address == nullptr || address[0] == 0 || std::strlen(address) > addressCap) return false;

    bus_ = openBusConnection(address);
    r = bus_ != nullptr ? sd_bus_set_method_call_timeout(bus_, callTimeoutMicros) : -ENOTCONN;
    // Watch before listing, so no connection that comes meanwhile is missed.
    if (r >= 0)
        r = sd_bus_match_signal(bus_, &nameWatch_, busName, busPath, busName, "NameOwnerChanged",
                                &AtspiNameWatch::changed, this);
    MessageRef names;
    if (r >= 0) r = sd_bus_call_method(bus_, busName, busPath, busName, "ListNames", &error.e, &names.m, "");
    if (r >= 0) r = sd_bus_message_enter_container(names.m, SD_BUS_TYPE_ARRAY, "s");
    if (r < 0) {
        dropAccessibilityBus();
        return false;
    }
    const char* name = nullptr;
    while (sd_bus_message_read_basic(names.m, SD_BUS_TYPE_STRING, &name) > 0)
        if (isUniqueName(name) && arrived_.size() < connectionCap) arrived_.emplace_back(name);
    return true;
}

void AtspiAccessibility::dropAccessibilityBus() {
    nameWatch_ = sd_bus_slot_unref(nameWatch_);
    bus_ = sd_bus_flush_close_unref(bus_);
    pids_.clear();
    arrived_.clear();
    element_.clear();
}

void AtspiAccessibility::noteNameChange(sd_bus_message* message) {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0 || !isUniqueName(name)) return;
    // Only noted here: asking the bus from inside its own dispatch would nest calls.
    if (newOwner != nullptr && newOwner[0] != 0) {
        if (arrived_.size() < connectionCap) arrived_.emplace_back(name);
    } else {
        pids_.erase(name);
        std::erase(arrived_, std::string(name));
    }
}

void AtspiAccessibility::learnPid(const std::string& name) {
    if (pids_.size() >= connectionCap) return;
    ErrorRef error;
    MessageRef reply;
    std::uint32_t pid = 0;
    if (sd_bus_call_method(bus_, busName, busPath, busName, "GetConnectionUnixProcessID", &error.e, &reply.m, "s",
                           name.c_str()) >= 0 &&
        sd_bus_message_read(reply.m, "u", &pid) >= 0 && pid > 0 && pid <= INT32_MAX)
        pids_[name] = static_cast<std::int32_t>(pid);
}

void AtspiAccessibility::catchUp() {
    // Signals queued since the last probe; each round handles at most one message.
    for (int handled = 0; handled < 100000 && sd_bus_process(bus_, nullptr) > 0; ++handled) {
    }
    auto arrived = std::move(arrived_);
    arrived_.clear();
    for (const std::string& name : arrived)
        if (!pids_.contains(name)) learnPid(name);
}

bool AtspiAccessibility::trusted() {
    std::lock_guard guard(mutex_);
    if (!connectSession() || !readEnabled()) {
        dropAccessibilityBus();
        return false;
    }
    if (!connectAccessibilityBus()) return false;
    // Every pass asks, the probe on or off: reading the announcements here keeps them from piling up in the
    // bus daemon while the probe is off.
    catchUp();
    return true;
}

int AtspiAccessibility::setMessagingTimeout(std::int32_t pid, double seconds) {
    std::lock_guard guard(mutex_);
    if (!std::isfinite(seconds) || seconds <= 0) return failure;
    if (bus_ == nullptr || sd_bus_is_open(bus_) <= 0) return apiDisabled;
    timeoutMicros_ = static_cast<std::uint64_t>(seconds * 1e6);
    catchUp();
    element_.clear();
    // An application may hold more than one connection; its toolkit's is the one it made first, and unique
    // names are handed out in order.
    for (const auto& [name, owner] : pids_) {
        if (owner != pid) continue;
        if (element_.empty() || name.size() < element_.size() || (name.size() == element_.size() && name < element_))
            element_ = name;
    }
    // No connection is the question's failure, not the timeout's: the reader then checks the target's
    // presence again, so an application that quit meanwhile counts as changed, not as unsupported.
    return success;
}

int AtspiAccessibility::copyRole(std::int32_t) {
    std::lock_guard guard(mutex_);
    if (bus_ == nullptr || element_.empty()) return noElement;
    MessageRef call, reply;
    ErrorRef error;
    int r = sd_bus_message_new_method_call(bus_, &call.m, element_.c_str(), rootPath, accessibleInterface, "GetRole");
    if (r >= 0) r = sd_bus_message_set_auto_start(call.m, 0);
    if (r >= 0) r = sd_bus_call(bus_, call.m, timeoutMicros_, &error.e, &reply.m);
    if (r >= 0) return success;
    if (connectionLost(r)) {
        dropAccessibilityBus();
        return apiDisabled;
    }
    // Accessibility switched off meanwhile makes applications leave the bus or stop answering: that is the
    // desktop's setting, not the application's failure.
    if (connectSession() && !readEnabled()) return apiDisabled;
    return r == -ETIMEDOUT ? cannotComplete : failure;
}

} // namespace pv
