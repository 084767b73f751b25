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
#endif

#include <QObject>

#include <functional>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace pv {

class AgentSignalListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const AgentWallSignal&)>;

    // `busAddress`: the bus to listen on; empty for the user's session bus (DBUS_SESSION_BUS_ADDRESS, else
    // the runtime folder's bus). The match is in place when the constructor returns.
    AgentSignalListener(std::string busAddress, Handler handler, QObject* parent = nullptr);
    ~AgentSignalListener() override;

    // The bus answered and the message is being listened to.
    bool listening() const { return listening_; }

    // The thread messages are read and decoded on.
    std::thread::id decodingThread() const { return thread_.get_id(); }

private:
    static void received(sd_bus_message* message, void* self);
    void run(std::stop_token stop);

    Handler handler_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* match_ = nullptr;
    // Wakes the thread to stop.
    int wake_ = -1;
    bool listening_ = false;
    std::jthread thread_;
};

} // namespace pv
