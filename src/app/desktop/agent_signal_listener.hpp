#pragma once

// Hears the agent status message that the agent hook posts on the user's session bus and hands every message
// that decodes to a valid signal to its owner. Messages that do not decode are dropped without a trace. The
// bus is the user's own; any of the user's programs may post, which is why every field is validated on
// receipt. Without a session bus it stays silent.
//
// Any program of the user may also flood the bus with messages of megabytes each. The listener has a bus
// connection of its own, read by a thread of its own with sd-bus, which leaves a text where it lies in the
// message and refuses one longer than any field before copying or converting it. QtDBus serves all of the
// program's connections on one thread and turns every text of a message into a QString before anyone may
// look at it, so a flood heard through it would hold up the single-instance call and every other bus call of
// the program. The window's thread only ever sees signals that passed every check.

#ifndef Q_MOC_RUN
#include "agents/agent_wall_signal.hpp"
#include "agents/bus_connection.hpp"
#endif

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>


namespace pv {

class AgentSignalListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const AgentWallSignal&)>;

    // How long a connection may take to put the match in place.
    static constexpr std::chrono::milliseconds setupTimeout{5000};

    // `busAddress`: the bus to listen on; empty for the user's session bus (DBUS_SESSION_BUS_ADDRESS, else
    // the runtime folder's bus, looked up again at each attempt). Returns at once; listening() turns true
    // when the match is in place.
    AgentSignalListener(std::string busAddress, Handler handler, QObject* parent = nullptr);
    ~AgentSignalListener() override;

    // The bus answered and the message is being listened to; false while connecting and after the bus went
    // away, until it answers again.
    bool listening() const { return listening_.load(); }

    // The thread messages are read and decoded on.
    std::thread::id decodingThread() const { return thread_.get_id(); }

signals:
    // On the window's thread, each time listening() changes.
    void listeningChanged(bool listening);

private:
    static int received(sd_bus_message* message, void* self, sd_bus_error*);
    static int matchAnswered(sd_bus_message* reply, void* self, sd_bus_error*);
    void run(std::stop_token stop);
    void setListening(bool listening);

    std::string address_;
    Handler handler_;
    BusWake wake_;
    std::atomic<bool> listening_{false};
    // The answer to the match request was an error (the thread's own).
    bool matchRefused_ = false;
    std::jthread thread_;
};

} // namespace pv
