#pragma once

// One windowed instance per session: the first owns the session-bus name and answers Activate() by bringing
// its main window forward; a later launch calls Activate() on it and ends. While the name has an owner a
// launch never runs beside it: when the owner does not answer (stopped, hung, under a debugger) the launch
// says which process holds the name and what to do, and ends with a failure. An owner that is not PulseVorix
// (its executable is neither this program's file nor one of the same name) is never called: the launch says
// so and ends with a failure too. Without a session bus every process runs alone.
//
// The first instance holds the name for good: when its connection to the bus is lost, it connects again with
// growing pauses and asks for the name again. A process that took the name meanwhile keeps it; the instance
// says so once and waits in the queue for the name.
//
// The name is owned on a bus connection of its own, served by a thread of its own with sd-bus. Any program of
// the user may send the name messages of megabytes each; that thread leaves them undecoded (Activate takes no
// argument, and sd-bus reads a body only when asked to), where QtDBus would turn every text of every message
// into a QString on its one thread before the call behind them got its turn. The window's thread only sees
// the request, and the caller's answer waits until the window has run it, so an answer means the window came.

#ifndef Q_MOC_RUN
#include "agents/bus_connection.hpp"
#include "pv_proc_reader.hpp"
#endif

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>


namespace pv {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "com.brightfold.pulsevorix.App";
    static constexpr const char* objectPath = "/com/brightfold/pulsevorix/App";
    static constexpr const char* interfaceName = "com.brightfold.pulsevorix.App";
    // How long a launch waits for the bus daemon, and then for the running instance to answer.
    static constexpr std::chrono::milliseconds answerTimeout{5000};
    // Requests waiting for the window at one time; more are refused at once.
    static constexpr std::size_t waitingLimit = 64;

    enum class Claim {
        first,     // this process owns the name and serves it
        activated, // another instance owns it and brought its window forward
        refused,   // another instance owns it (or the bus does not answer) and did not answer: see refusal()
        noBus,     // no session bus: this process runs alone
    };

    // Whether the holder runs PulseVorix; unknown (never trusted) when its process could not be read.
    enum class Program { unknown, other, pulseVorix };

    // Who holds the name, as far as this launch could learn.
    struct Holder {
        std::optional<std::int32_t> pid;
        std::string name{}; // the process's own name, empty when unreadable
        bool stopped = false;
        Program program = Program::unknown;
        std::string connection{}; // its unique name on the bus, empty when the bus did not say
    };

    // `activate` runs on the window's thread on every Activate() call. `busAddress`: empty for the user's
    // session bus.
    explicit SingleInstance(std::function<void()> activate, std::string busAddress = {}, QObject* parent = nullptr);
    ~SingleInstance() override;
    Claim claim();
    // What a refused launch says on standard error: one line.
    const std::string& refusal() const { return refusal_; }

    // The one-line texts of a refused launch: the running instance did not answer, the bus itself did not,
    // or the name's holder is not PulseVorix (or could not be confirmed as PulseVorix).
    static std::string notAnsweringText(const Holder& holder);
    static std::string busSilentText();
    static std::string notPulseVorixText(const Holder& holder);
    // What the first instance says once when, its bus back, another process holds the name.
    static std::string nameTakenText(const Holder& holder);

    // A program runs PulseVorix when its executable is this program's own file (device and inode), or a file
    // of the same name (another install, or this one replaced on disk by an update).
    static bool runsPulseVorix(const native::ProgramFile& program, const native::ProgramFile& own);

private:
    enum class Call { answered, ownerGone, noAnswer };
    // The serving thread's request for the name on its current connection.
    enum class Request { asking, held, queued, refused };

    // Calls Activate() on the holder's connection (its unique name: the process that was checked, never one
    // that took the name since).
    Call activateRunning(const std::string& connection);
    // Nothing when the name has no owner (any more).
    std::optional<Holder> holder();
    // A connection with the object in place, in bus_ and object_; false when the bus cannot be reached.
    bool openConnection();
    void closeConnection();
    // Asks for the name again on a new connection; the answer comes to nameAnswered() while it is served.
    bool askForName();
    static int nameAnswered(sd_bus_message* reply, void* self, sd_bus_error*);
    static int takerAnswered(sd_bus_message* reply, void* self, sd_bus_error*);
    static int activateCalled(sd_bus_message* call, void* self, sd_bus_error* error);
    void answerWindowed();
    void run(std::stop_token stop);

    std::function<void()> activate_;
    std::string address_;
    std::string refusal_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* object_ = nullptr;
    Request request_ = Request::held;
    // The name taken by another process was said (once for the instance's life).
    bool toldTaken_ = false;
    BusWake wake_;
    // Calls waiting for the window, with the number of the request each one made (the thread's own).
    std::vector<std::pair<std::uint64_t, sd_bus_message*>> waiting_;
    std::atomic<std::uint64_t> asked_{0};
    std::atomic<std::uint64_t> answered_{0};
    // A request is on its way to the window: later calls join it.
    std::atomic<bool> handedOver_{false};
    std::jthread thread_;
};

} // namespace pv
