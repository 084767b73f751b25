#include "application/single_instance.hpp"

#include "common/descriptor_io.hpp"
#include "common/text.hpp"

#include <QMetaObject>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace pv {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The daemon knows who holds a name without asking the holder, so this answer comes quickly or not at all.
constexpr std::chrono::milliseconds ownerLookupTimeout{2000};
// Between calls that an overloaded bus refused, while the launch's own bound lasts.
constexpr std::chrono::milliseconds refusedCallPause{100};
// A name that changes hands while a launch looks (the running instance quits) is asked for again, this often.
constexpr int claimAttempts = 3;
constexpr std::uint32_t queueBehindOwner = 0, doNotQueue = 4; // RequestName flags; never one that replaces
constexpr std::uint32_t primaryOwner = 1, alreadyOwner = 4;   // RequestName replies

std::string seconds(std::chrono::milliseconds duration) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " seconds";
}

// "process 4242 (name)", without the name when it could not be read.
std::string processText(const SingleInstance::Holder& holder) {
    return "process " + std::to_string(holder.pid.value_or(0)) + (holder.name.empty() ? "" : " (" + holder.name + ")");
}

std::string busName() {
    return std::string("PulseVorix's session-bus name (") + SingleInstance::serviceName + ")";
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

bool ownerGone(const sd_bus_error* error) {
    return sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
           sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
}

// The process behind the pid the daemon gave, as this process sees it: in another pid namespace, or gone, it
// is only its number, and not known to run PulseVorix.
void readHolderProcess(SingleInstance::Holder& who, std::uint32_t pid) {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT32_MAX)) return;
    who.pid = static_cast<std::int32_t>(pid);
    const auto& reader = native::ProcReader::system();
    native::ProgramFile program, own;
    if (reader.readProgramFile(*who.pid, program) != 1) return;
    who.name = text::shownText(program.name);
    who.stopped = program.stopped;
    if (reader.readProgramFile(::getpid(), own) != 1) return;
    who.program = SingleInstance::runsPulseVorix(program, own) ? SingleInstance::Program::pulseVorix
                                                               : SingleInstance::Program::other;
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
    closeConnection();
}

bool SingleInstance::openConnection() {
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Activate", "", "", &SingleInstance::activateCalled, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    bus_ = openBusConnection(address_);
    if (bus_ == nullptr) return false;
    // The object is in place before the name is, so a launch that finds the name can always call it.
    if (sd_bus_add_object_vtable(bus_, &object_, objectPath, interfaceName, vtable, this) >= 0) return true;
    closeConnection();
    return false;
}

void SingleInstance::closeConnection() {
    // Calls still waiting for the window get the daemon's "no reply" when the connection closes; closing it
    // also gives the name up.
    for (auto& [number, call] : waiting_)
        sd_bus_message_unref(call);
    waiting_.clear();
    sd_bus_slot_unref(object_);
    object_ = nullptr;
    // Never flushed: flushing waits for a daemon that may never answer.
    if (bus_ != nullptr) sd_bus_close_unref(bus_);
    bus_ = nullptr;
}

SingleInstance::Claim SingleInstance::claim() {
    if (!wake_.valid() || !openConnection()) return Claim::noBus;
    const auto close = [this](Claim claim) {
        closeConnection();
        return claim;
    };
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
            request_ = Request::held;
            thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
            return Claim::first;
        }
        const auto who = holder();
        if (!who) continue; // given up meanwhile
        // Whatever answers Activate() would end this launch: only PulseVorix is asked to.
        if (who->program != Program::pulseVorix) {
            refusal_ = notPulseVorixText(*who);
            return close(Claim::refused);
        }
        if (const Call call = activateRunning(who->connection); call == Call::answered)
            return close(Claim::activated);
        else if (call == Call::ownerGone)
            continue;
        // Looked at again after the wait: stopped meanwhile, or given up (then the name is asked for again).
        const auto now = holder();
        if (!now || now->connection != who->connection) continue;
        refusal_ = notAnsweringText(*now);
        return close(Claim::refused);
    }
    refusal_ = notAnsweringText({});
    return close(Claim::refused);
}

SingleInstance::Call SingleInstance::activateRunning(const std::string& connection) {
    const auto until = SteadyClock::now() + answerTimeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - SteadyClock::now());
        if (left.count() <= 0) return Call::noAnswer;
        sd_bus_message* call = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int r = sd_bus_message_new_method_call(bus_, &call, connection.c_str(), objectPath, interfaceName, "Activate");
        if (r >= 0) r = callWithin(bus_, call, left, &error, &reply);
        const bool gone = r < 0 && ownerGone(&error);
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
    Holder who;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = callDaemon(bus_, ownerLookupTimeout, &error, &reply, "GetNameOwner", "s", serviceName);
    const char* unique = nullptr;
    if (r >= 0 && sd_bus_message_read(reply, "s", &unique) >= 0 && unique != nullptr) who.connection = unique;
    bool gone = r < 0 && ownerGone(&error);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (gone) return std::nullopt;
    if (who.connection.empty()) return who;

    reply = nullptr;
    r = callDaemon(bus_, ownerLookupTimeout, &error, &reply, "GetConnectionUnixProcessID", "s",
                   who.connection.c_str());
    gone = r < 0 && ownerGone(&error);
    std::uint32_t pid = 0;
    if (r >= 0 && sd_bus_message_read(reply, "u", &pid) >= 0) readHolderProcess(who, pid);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (gone) return std::nullopt;
    return who;
}

bool SingleInstance::runsPulseVorix(const native::ProgramFile& program, const native::ProgramFile& own) {
    if (program.inode != 0 && program.device == own.device && program.inode == own.inode) return true;
    const std::string_view name = native::lastComponent(program.path);
    return !name.empty() && name == native::lastComponent(own.path);
}

std::string SingleInstance::notAnsweringText(const Holder& holder) {
    if (!holder.pid)
        return "PulseVorix: already running, but the running instance did not answer within " + seconds(answerTimeout) +
               " and the session bus did not say which process it is; end that instance and start PulseVorix "
               "again.\n";
    const std::string pid = std::to_string(*holder.pid);
    const std::string which = "PulseVorix: already running as " + processText(holder);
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

std::string SingleInstance::notPulseVorixText(const Holder& holder) {
    if (!holder.pid)
        return "PulseVorix: the session bus did not say which process holds " + busName() +
               ", so it could not be confirmed as PulseVorix; end the program that holds that name and start "
               "PulseVorix again.\n";
    const std::string pid = std::to_string(*holder.pid);
    return "PulseVorix: " + processText(holder) + " holds " + busName() +
           (holder.program == Program::other ? " but is not PulseVorix" : " and could not be confirmed as PulseVorix") +
           "; end that process (kill " + pid + ") and start PulseVorix again.\n";
}

std::string SingleInstance::nameTakenText(const Holder& holder) {
    return "PulseVorix: the session bus went away, and when it came back " +
           (holder.pid ? processText(holder) : std::string("another process")) + " held " + busName() +
           "; this instance goes on running and takes the name back once that process gives it up.\n";
}

void SingleInstance::run(std::stop_token stop) {
    const auto stopping = [&stop] { return stop.stop_requested(); };
    BusRetry retry;
    for (;;) {
        // A daemon that does not answer the request for the name within a launch's bound is given up on like
        // one that went away.
        const auto answerBy =
            request_ == Request::asking ? SteadyClock::now() + answerTimeout : SteadyClock::time_point::max();
        serveBus(
            bus_, wake_,
            [&] {
                return stopping() || request_ == Request::refused ||
                       (request_ == Request::asking && SteadyClock::now() >= answerBy);
            },
            [this] { answerWindowed(); }, answerBy);
        if (stopping()) return;
        if (request_ == Request::held || request_ == Request::queued) retry.heard(); // the next attempt comes soon
        // The bus went away, and the name with it: this instance connects again and asks for the name again,
        // so that a later launch still finds it.
        closeConnection();
        for (;;) {
            if (retry.rest(wake_, stopping)) return;
            if (!openConnection()) continue;
            if (askForName()) break;
            closeConnection();
        }
    }
}

bool SingleInstance::askForName() {
    request_ = Request::asking;
    // Never taken from another holder: queued behind it, this connection gets the name when it is given up.
    return sd_bus_call_method_async(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "RequestName", &SingleInstance::nameAnswered, this, "su",
                                    serviceName, queueBehindOwner) >= 0;
}

int SingleInstance::nameAnswered(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* instance = static_cast<SingleInstance*>(self);
    std::uint32_t outcome = 0;
    if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "u", &outcome) < 0) {
        instance->request_ = Request::refused;
        return 0;
    }
    if (outcome == primaryOwner || outcome == alreadyOwner) {
        instance->request_ = Request::held;
        return 0;
    }
    instance->request_ = Request::queued;
    if (!instance->toldTaken_)
        sd_bus_call_method_async(instance->bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID", &SingleInstance::takerAnswered,
                                 instance, "s", serviceName);
    return 0;
}

int SingleInstance::takerAnswered(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* instance = static_cast<SingleInstance*>(self);
    Holder who;
    std::uint32_t pid = 0;
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        // The holder gave the name up before the daemon was asked: it came to this instance.
        if (ownerGone(sd_bus_message_get_error(reply))) return 0;
    } else if (sd_bus_message_read(reply, "u", &pid) >= 0) {
        if (pid == static_cast<std::uint32_t>(::getpid())) return 0;
        readHolderProcess(who, pid);
    }
    if (instance->toldTaken_) return 0;
    instance->toldTaken_ = true;
    writeAll(STDERR_FILENO, nameTakenText(who));
    return 0;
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
