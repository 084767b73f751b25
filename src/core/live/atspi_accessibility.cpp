#include "live/atspi_accessibility.hpp"

#include "agents/bus_connection.hpp"
#include "live/local_bus_address.hpp"

#include <systemd/sd-bus.h>

#include <fmt/format.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace pv {
namespace {

constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

// Why the service is not available, each said once.
constexpr std::string_view sessionSilent = "the session bus did not answer";
constexpr std::string_view launcherSilent = "its launcher (org.a11y.Bus) did not answer";
constexpr std::string_view launcherOdd = "its launcher (org.a11y.Bus) answered in another shape";
constexpr std::string_view addressRefused = "its bus address ";
constexpr std::string_view socketMissing = "its bus socket does not exist";
constexpr std::string_view socketForeign = "its bus socket belongs to another user";
constexpr std::string_view busUnreachable = "its bus cannot be reached";
constexpr std::string_view busSilent = "its bus did not answer";
constexpr std::string_view busForeign = "its bus is served by another user";
constexpr std::string_view crowded =
    "its bus holds more than {} connections; an app's connection past them is looked up only when that app is "
    "probed";

using Deadline = std::chrono::steady_clock::time_point;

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

// Microseconds left until `deadline`, at least 1 while any is left (sd-bus reads 0 as "its default").
std::uint64_t remainingMicros(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<std::uint64_t>(left.count());
}

// Drives a new connection through its authentication and hello until it runs or the deadline passes.
// sd-bus's own calls would wait out its 90 s authentication timeout on a bus daemon that is stuck.
int awaitRunning(sd_bus* bus, Deadline deadline) {
    for (;;) {
        if (sd_bus_is_open(bus) <= 0) return -ENOTCONN;
        if (sd_bus_is_ready(bus) > 0) return 0;
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) return r;
        if (r > 0) continue;
        const std::uint64_t left = remainingMicros(deadline);
        if (left == 0) return -ETIMEDOUT;
        r = sd_bus_wait(bus, left);
        if (r < 0) return r;
    }
}

// One method call that answers before `deadline` or fails with -ETIMEDOUT.
int callUntil(sd_bus* bus, sd_bus_message* call, Deadline deadline, sd_bus_error* error, sd_bus_message** reply) {
    int r = awaitRunning(bus, deadline);
    if (r < 0) return r;
    const std::uint64_t left = remainingMicros(deadline);
    if (left == 0) return -ETIMEDOUT;
    return sd_bus_call(bus, call, left, error, reply);
}

// A call that never starts a service the bus could activate for it.
int newCall(sd_bus* bus, sd_bus_message** call, const char* destination, const char* path, const char* interface,
            const char* member) {
    int r = sd_bus_message_new_method_call(bus, call, destination, path, interface, member);
    if (r >= 0) r = sd_bus_message_set_auto_start(*call, 0);
    return r;
}

// The user the process at the other end of the connection runs as.
bool servedByUserOrRoot(sd_bus* bus) {
    const int fd = sd_bus_get_fd(bus);
    ucred peer{};
    socklen_t size = sizeof peer;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == ::geteuid() || peer.uid == 0;
}

} // namespace

// The bus's callbacks, handed on to the service they were registered for.
struct AtspiNameWatch {
    static int changed(sd_bus_message* message, void* service, sd_bus_error*) {
        static_cast<AtspiAccessibility*>(service)->noteNameChange(message);
        return 0;
    }
    static int pidAnswered(sd_bus_message* reply, void* service, sd_bus_error*) {
        static_cast<AtspiAccessibility*>(service)->notePid(reply);
        return 0;
    }
};

AtspiAccessibility::AtspiAccessibility(std::string sessionBusAddress, std::size_t cap)
    : sessionAddress_(std::move(sessionBusAddress)), cap_(cap) {}

AtspiAccessibility::~AtspiAccessibility() {
    dropAccessibilityBus();
    // Closed without flushing: a peer that stopped reading must not hold the program's exit.
    sd_bus_close_unref(session_);
}

bool AtspiAccessibility::connectSession() {
    if (session_ != nullptr && sd_bus_is_open(session_) > 0) return true;
    session_ = sd_bus_close_unref(session_);
    // Connecting does not wait for the daemon: the first call does, within its deadline.
    session_ = openBusConnection(sessionAddress_);
    return session_ != nullptr;
}

// The launcher's IsEnabled property, asked without starting the launcher: a desktop that runs none has no
// accessibility support on. A launcher that does not answer has said nothing, least of all "off".
AtspiAccessibility::Enabled AtspiAccessibility::readEnabled(Deadline deadline, std::string& why) {
    MessageRef call, reply;
    ErrorRef error;
    int r = newCall(session_, &call.m, launcherName, launcherPath, "org.freedesktop.DBus.Properties", "Get");
    if (r >= 0) r = sd_bus_message_append(call.m, "ss", statusInterface, "IsEnabled");
    if (r >= 0) r = callUntil(session_, call.m, deadline, &error.e, &reply.m);
    if (r < 0) {
        if (sd_bus_error_has_name(&error.e, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
            sd_bus_error_has_name(&error.e, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
            return Enabled::off;
        const bool sessionRuns = sd_bus_is_ready(session_) > 0;
        if (connectionLost(r)) session_ = sd_bus_close_unref(session_);
        why = sessionRuns ? launcherSilent : sessionSilent;
        return Enabled::silent;
    }
    int enabled = 0;
    if (sd_bus_message_read(reply.m, "v", "b", &enabled) < 0) {
        why = launcherOdd;
        return Enabled::silent;
    }
    return enabled != 0 ? Enabled::on : Enabled::off;
}

std::string AtspiAccessibility::connectAccessibilityBus(Deadline deadline) {
    if (bus_ != nullptr && sd_bus_is_open(bus_) > 0 && sd_bus_is_ready(bus_) > 0) return {};
    dropAccessibilityBus();
    MessageRef call, reply;
    ErrorRef error;
    int r = newCall(session_, &call.m, launcherName, launcherPath, launcherInterface, "GetAddress");
    if (r >= 0) r = callUntil(session_, call.m, deadline, &error.e, &reply.m);
    if (r < 0) return std::string(launcherSilent);
    const char* text = nullptr;
    if (sd_bus_message_read(reply.m, "s", &text) < 0 || text == nullptr) return std::string(launcherOdd);

    // Whoever owns the launcher's name chooses this address: only a socket of this user's (or the system's)
    // is dialled, never a program to run or a host to reach.
    const auto address = LocalBusAddress::parse(text);
    if (!address) return std::string(addressRefused) + address.error();
    if (address->kind == LocalBusAddress::Kind::path) {
        struct stat socket {};
        if (::stat(address->name.c_str(), &socket) != 0 || !S_ISSOCK(socket.st_mode))
            return std::string(socketMissing);
        if (socket.st_uid != ::geteuid() && socket.st_uid != 0) return std::string(socketForeign);
    }
    bus_ = openBusConnection(address->address());
    if (bus_ == nullptr) return std::string(busUnreachable);
    r = awaitRunning(bus_, deadline);
    if (r < 0) {
        dropAccessibilityBus();
        return std::string(r == -ETIMEDOUT ? busSilent : busUnreachable);
    }
    // The socket checked above may have been swapped since, and an abstract name has no owner to check: the
    // daemon that answered is what counts.
    if (!servedByUserOrRoot(bus_)) {
        dropAccessibilityBus();
        return std::string(busForeign);
    }
    // Watch before listing, so no connection that comes meanwhile is missed.
    r = sd_bus_match_signal(bus_, &nameWatch_, busName, busPath, busName, "NameOwnerChanged",
                            &AtspiNameWatch::changed, this);
    MessageRef list, names;
    if (r >= 0) r = newCall(bus_, &list.m, busName, busPath, busName, "ListNames");
    if (r >= 0) r = callUntil(bus_, list.m, deadline, &error.e, &names.m);
    if (r >= 0) r = sd_bus_message_enter_container(names.m, SD_BUS_TYPE_ARRAY, "s");
    if (r < 0) {
        dropAccessibilityBus();
        return std::string(r == -ETIMEDOUT ? busSilent : busUnreachable);
    }
    const char* name = nullptr;
    while (sd_bus_message_read_basic(names.m, SD_BUS_TYPE_STRING, &name) > 0)
        if (isUniqueName(name)) {
            if (arrived_.size() < cap_)
                arrived_.emplace_back(name);
            else
                ++overflow_;
        }
    return {};
}

void AtspiAccessibility::dropAccessibilityBus() {
    nameWatch_ = sd_bus_slot_unref(nameWatch_);
    // The questions in flight go with the connection; their callbacks are never called.
    bus_ = sd_bus_close_unref(bus_);
    pids_.clear();
    arrived_.clear();
    asked_.clear();
    overflow_ = 0;
    element_.clear();
}

void AtspiAccessibility::noteNameChange(sd_bus_message* message) {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0 || !isUniqueName(name)) return;
    // Only noted here: asking the bus from inside its own dispatch would nest calls.
    if (newOwner != nullptr && newOwner[0] != 0) {
        if (pids_.size() + arrived_.size() + asked_.size() < cap_)
            arrived_.emplace_back(name);
        else
            ++overflow_;
    } else {
        pids_.erase(name);
        std::erase(arrived_, std::string(name));
    }
}

void AtspiAccessibility::askPid(const std::string& name) {
    MessageRef call;
    int r = newCall(bus_, &call.m, busName, busPath, busName, "GetConnectionUnixProcessID");
    if (r >= 0) r = sd_bus_message_append(call.m, "s", name.c_str());
    // Floating: the answer is read by whichever later call runs the bus; the connection owns the slot.
    if (r >= 0)
        r = sd_bus_call_async(bus_, nullptr, call.m, &AtspiNameWatch::pidAnswered, this,
                              std::chrono::duration_cast<std::chrono::microseconds>(trustDeadline).count());
    std::uint64_t cookie = 0;
    if (r >= 0 && sd_bus_message_get_cookie(call.m, &cookie) >= 0) asked_[cookie] = name;
}

void AtspiAccessibility::notePid(sd_bus_message* reply) {
    std::uint64_t cookie = 0;
    if (sd_bus_message_get_reply_cookie(reply, &cookie) < 0) return;
    const auto asked = asked_.find(cookie);
    if (asked == asked_.end()) return;
    const std::string name = std::move(asked->second);
    asked_.erase(asked);
    std::uint32_t pid = 0;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "u", &pid) < 0 || pid == 0 ||
        pid > INT32_MAX)
        return;
    // Past the cap only the connection a search is after is kept.
    if (pids_.size() < cap_ || static_cast<std::int32_t>(pid) == sought_)
        pids_[name] = static_cast<std::int32_t>(pid);
}

void AtspiAccessibility::catchUp() {
    // Signals and answers queued since the last call; each round handles at most one message.
    for (int handled = 0; handled < 100000 && sd_bus_process(bus_, nullptr) > 0; ++handled) {
    }
    auto arrived = std::move(arrived_);
    arrived_.clear();
    for (const std::string& name : arrived)
        if (!pids_.contains(name)) askPid(name);
}

template <class Done> void AtspiAccessibility::pump(Deadline deadline, Done done) {
    while (!done()) {
        int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return;
        if (r > 0) continue;
        const std::uint64_t left = remainingMicros(deadline);
        if (left == 0 || sd_bus_wait(bus_, left) < 0) return;
    }
}

AccessibilityTrust AtspiAccessibility::trust() {
    std::lock_guard guard(mutex_);
    using State = AccessibilityTrust::State;
    const Deadline deadline = std::chrono::steady_clock::now() + trustDeadline;
    if (!connectSession()) {
        dropAccessibilityBus();
        return {State::unavailable, std::string(sessionSilent)};
    }
    std::string why;
    switch (readEnabled(deadline, why)) {
    case Enabled::off:
        dropAccessibilityBus();
        return {State::off, {}};
    case Enabled::silent:
        return {State::unavailable, why};
    case Enabled::on:
        break;
    }
    if (why = connectAccessibilityBus(deadline); !why.empty()) return {State::unavailable, why};
    // Every pass asks, the probe on or off: reading the announcements here keeps them from piling up in the
    // bus daemon while the probe is off. The processes of new connections are asked, not awaited.
    catchUp();
    return {State::trusted, overflow_ > 0 ? fmt::format(fmt::runtime(crowded), cap_) : std::string()};
}

std::string AtspiAccessibility::connectionOf(std::int32_t pid) const {
    // An application may hold more than one connection; its toolkit's is the one it made first, and unique
    // names are handed out in order.
    std::string first;
    for (const auto& [name, owner] : pids_) {
        if (owner != pid) continue;
        if (first.empty() || name.size() < first.size() || (name.size() == first.size() && name < first))
            first = name;
    }
    return first;
}

void AtspiAccessibility::searchConnection(std::int32_t pid, Deadline deadline) {
    MessageRef list, names;
    ErrorRef error;
    int r = newCall(bus_, &list.m, busName, busPath, busName, "ListNames");
    if (r >= 0) r = callUntil(bus_, list.m, deadline, &error.e, &names.m);
    if (r >= 0) r = sd_bus_message_enter_container(names.m, SD_BUS_TYPE_ARRAY, "s");
    if (r < 0) return;
    sought_ = pid;
    const auto found = [&] { return !connectionOf(pid).empty(); };
    const char* name = nullptr;
    bool more = true;
    while (more && !found() && remainingMicros(deadline) > 0) {
        // In batches of the cap, each answered (or given up) before the next is sent.
        while (asked_.size() < cap_ &&
               (more = sd_bus_message_read_basic(names.m, SD_BUS_TYPE_STRING, &name) > 0))
            if (isUniqueName(name) && !pids_.contains(name)) askPid(name);
        pump(deadline, [&] { return asked_.empty() || found(); });
    }
    sought_ = 0;
}

int AtspiAccessibility::setMessagingTimeout(std::int32_t pid, double seconds) {
    std::lock_guard guard(mutex_);
    if (!std::isfinite(seconds) || seconds <= 0) return failure;
    if (bus_ == nullptr || sd_bus_is_open(bus_) <= 0) return apiDisabled;
    timeoutMicros_ = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(seconds * 1e6));
    const Deadline deadline = std::chrono::steady_clock::now() + lookupDeadline;
    catchUp();
    // Connections whose process is still being asked may include the target's.
    if (connectionOf(pid).empty() && !asked_.empty()) pump(deadline, [&] { return asked_.empty(); });
    if (connectionOf(pid).empty() && overflow_ > 0) searchConnection(pid, deadline);
    element_ = connectionOf(pid);
    // No connection is the question's failure, not the timeout's: the reader then checks the target's
    // presence again, so an application that quit meanwhile counts as changed, not as unsupported.
    return success;
}

bool AtspiAccessibility::busAnswers() {
    MessageRef call, reply;
    ErrorRef error;
    int r = newCall(bus_, &call.m, busName, busPath, "org.freedesktop.DBus.Peer", "Ping");
    if (r >= 0)
        r = callUntil(bus_, call.m, std::chrono::steady_clock::now() + pingDeadline, &error.e, &reply.m);
    return r >= 0;
}

int AtspiAccessibility::copyRole(std::int32_t) {
    std::lock_guard guard(mutex_);
    if (bus_ == nullptr || element_.empty()) return noElement;
    MessageRef call, reply;
    ErrorRef error;
    int r = newCall(bus_, &call.m, element_.c_str(), rootPath, accessibleInterface, "GetRole");
    if (r >= 0) r = sd_bus_call(bus_, call.m, timeoutMicros_, &error.e, &reply.m);
    if (r >= 0) return success;
    const bool lost = connectionLost(r);
    if (lost) dropAccessibilityBus();
    // A bus that does not carry questions leaves every application silent: that is not the application's.
    const bool busSilentNow = !lost && r == -ETIMEDOUT && !busAnswers();
    // Accessibility switched off meanwhile makes applications leave the bus or stop answering: that is the
    // desktop's setting, not the application's failure.
    std::string why;
    if (connectSession() &&
        readEnabled(std::chrono::steady_clock::now() + pingDeadline, why) == Enabled::off)
        return apiDisabled;
    if (lost || busSilentNow) return serviceSilent;
    return r == -ETIMEDOUT ? cannotComplete : failure;
}

} // namespace pv
