#include "application/single_instance.hpp"

#include "common/text.hpp"

#include "pv_process.h"

#include <QMetaObject>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace pv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The daemon knows who holds a name without asking the holder, so this answer comes quickly or not at all.
constexpr std::chrono::milliseconds ownerLookupTimeout{2000};
// Between calls that an overloaded bus refused, while the launch's own bound lasts.
constexpr std::chrono::milliseconds refusedCallPause{100};
// A name that changes hands while a launch looks (the running instance quits) is asked for again, this often.
constexpr int claimAttempts = 3;
constexpr std::uint32_t doNotQueue = 4;                     // RequestName flag
constexpr std::uint32_t primaryOwner = 1, alreadyOwner = 4; // RequestName replies

std::string seconds(std::chrono::milliseconds duration) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " seconds";
}

// A call of the bus daemon's own interface, answered within `timeout`.
template <typename... Arguments>
int callDaemon(sd_bus* bus, std::chrono::milliseconds timeout, sd_bus_error* error, sd_bus_message** reply,
               const char* member, const char* signature, Arguments... arguments) {
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", member);
    if (r >= 0) r = sd_bus_message_append(call, signature, arguments...);
    if (r >= 0) r = callWithin(bus, call, timeout, error, reply);
    sd_bus_message_unref(call);
    return r;
}

bool ownerGone(const sd_bus_error& error) {
    return sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
}

} // namespace

SingleInstance::SingleInstance(std::function<void()> activate, std::string busAddress, QObject* parent)
    : QObject(parent), activate_(std::move(activate)), address_(std::move(busAddress)) {}

SingleInstance::~SingleInstance() {
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify();
        thread_.join();
    }
    // Calls still waiting for the window get the daemon's "no reply" when the connection closes; closing it
    // also gives the name up.
    for (auto& [number, call] : waiting_)
        sd_bus_message_unref(call);
    sd_bus_slot_unref(object_);
    if (bus_ != nullptr) sd_bus_close_unref(bus_);
}

SingleInstance::Claim SingleInstance::claim() {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Activate", "", "", &SingleInstance::activateCalled, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    bus_ = openBusConnection(address_);
    if (bus_ == nullptr) return Claim::noBus;
    const auto close = [this](Claim claim) {
        sd_bus_slot_unref(object_);
        object_ = nullptr;
        sd_bus_close_unref(bus_);
        bus_ = nullptr;
        return claim;
    };
    // The object is in place before the name is, so a launch that finds the name can always call it.
    if (!wake_.valid() || sd_bus_add_object_vtable(bus_, &object_, objectPath, interfaceName, vtable, this) < 0)
        return close(Claim::noBus);
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = callDaemon(bus_, answerTimeout, &error, &reply, "RequestName", "su", serviceName, doNotQueue);
        std::uint32_t outcome = 0;
        if (r >= 0) r = sd_bus_message_read(reply, "u", &outcome);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        if (r == -ETIMEDOUT) {
            // Whether an instance runs cannot be told, and one more beside it would share the user's stores.
            refusal_ = busSilentText();
            return close(Claim::refused);
        }
        if (r < 0) return close(Claim::noBus);
        if (outcome == primaryOwner || outcome == alreadyOwner) {
            thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
            return Claim::first;
        }
        if (const Call call = activateRunning(); call == Call::answered)
            return close(Claim::activated);
        else if (call == Call::ownerGone)
            continue;
        // Learning who holds the name also tells whether it was given up meanwhile.
        if (const auto who = holder()) {
            refusal_ = notAnsweringText(*who);
            return close(Claim::refused);
        }
    }
    refusal_ = notAnsweringText({});
    return close(Claim::refused);
}

SingleInstance::Call SingleInstance::activateRunning() {
    const auto until = SteadyClock::now() + answerTimeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
        if (left.count() <= 0) return Call::noAnswer;
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = sd_bus_message_new_method_call(bus_, &call, serviceName, objectPath, interfaceName, "Activate");
        if (r >= 0) r = callWithin(bus_, call, left, &error, &reply);
        const bool gone = r < 0 && ownerGone(error);
        const bool peerAnswered = r < 0 && sd_bus_error_is_set(&error);
        sd_bus_message_unref(call);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        if (r >= 0) return Call::answered;
        if (gone) return Call::ownerGone;
        // No answer in time, or this launch's own connection failed.
        if (r == -ETIMEDOUT || !peerAnswered) return Call::noAnswer;
        // Refused on the way (an overloaded bus, a holder that is not ready): asked again while time is left.
        std::this_thread::sleep_for(std::min(refusedCallPause, left));
    }
}

std::optional<SingleInstance::Holder> SingleInstance::holder() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = callDaemon(bus_, ownerLookupTimeout, &error, &reply, "GetConnectionUnixProcessID", "s", serviceName);
    const bool gone = r < 0 && ownerGone(error);
    std::uint32_t pid = 0;
    if (r >= 0) r = sd_bus_message_read(reply, "u", &pid);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (gone) return std::nullopt;
    Holder who;
    if (r < 0 || pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return who;
    who.pid = static_cast<std::int32_t>(pid);
    // The process as this launch sees it; in another pid namespace, or gone, it is only its number.
    auto info = std::make_unique<PVProcessInfo>();
    if (pv_process(*who.pid, info.get()) == 1) {
        who.name = text::shownText(info->name);
        who.stopped = info->isSuspended != 0;
    }
    return who;
}

std::string SingleInstance::notAnsweringText(const Holder& holder) {
    if (!holder.pid)
        return "PulseVorix: already running, but the running instance did not answer within " + seconds(answerTimeout) +
               " and the session bus did not say which process it is; end that instance and start PulseVorix "
               "again.\n";
    const std::string pid = std::to_string(*holder.pid);
    const std::string which =
        "PulseVorix: already running as process " + pid + (holder.name.empty() ? "" : " (" + holder.name + ")");
    if (holder.stopped)
        return which + ", which is stopped and cannot answer; resume it (kill -CONT " + pid + ") or end it (kill " +
               pid + "), then start PulseVorix again.\n";
    return which + ", which did not answer within " + seconds(answerTimeout) +
           "; switch to its window, or end that process (kill " + pid + ") and start PulseVorix again.\n";
}

std::string SingleInstance::busSilentText() {
    return "PulseVorix: the session bus did not answer within " + seconds(answerTimeout) +
           ", so a running PulseVorix could not be looked for; start it again once the session bus answers.\n";
}

void SingleInstance::run(std::stop_token stop) {
    serveBus(bus_, wake_, [&stop] { return stop.stop_requested(); }, [this] { answerWindowed(); });
}

int SingleInstance::activateCalled(sd_bus_message* call, void* self, sd_bus_error* error) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->waiting_.size() >= waitingLimit)
        return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "Too many requests are waiting for the window");
    const std::uint64_t number = instance->asked_.fetch_add(1) + 1;
    instance->waiting_.emplace_back(number, sd_bus_message_ref(call));
    // One request at a time travels to the window; the calls that come meanwhile are answered with it.
    if (!instance->handedOver_.exchange(true))
        QMetaObject::invokeMethod(
            instance,
            [instance] {
                instance->handedOver_ = false;
                const std::uint64_t upTo = instance->asked_.load();
                if (instance->activate_) instance->activate_();
                instance->answered_ = upTo;
                instance->wake_.notify();
            },
            Qt::QueuedConnection);
    return 1; // answered later, from answerWindowed()
}

void SingleInstance::answerWindowed() {
    const std::uint64_t upTo = answered_.load();
    const auto done = std::partition(waiting_.begin(), waiting_.end(), [upTo](const auto& w) { return w.first > upTo; });
    for (auto it = done; it != waiting_.end(); ++it) {
        sd_bus_reply_method_return(it->second, "");
        sd_bus_message_unref(it->second);
    }
    waiting_.erase(done, waiting_.end());
}

} // namespace pv
