#pragma once

// Hears the agent status message that the agent hook posts on the user's session bus and hands every message
// that decodes to a valid signal to its owner. Messages that do not decode are dropped without a trace. The
// bus is the user's own; any of the user's programs may post, which is why every field is validated on
// receipt. Without a session bus it stays silent.

#ifndef Q_MOC_RUN
#include "agents/agent_wall_signal.hpp"
#endif

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace pv {

class AgentSignalListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const AgentWallSignal&)>;

    AgentSignalListener(QDBusConnection bus, Handler handler, QObject* parent = nullptr);
    ~AgentSignalListener() override;

    // The bus answered and the message is being listened to.
    bool listening() const { return listening_; }

    // The user-info of one message as the core decoder reads it: only the known keys, each value of the
    // kind it crossed the bus with. Nothing when the body is not one dictionary of strings to variants.
    static std::optional<AgentSignalUserInfo> userInfo(const QDBusMessage& message);

private slots:
    void received(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    Handler handler_;
    bool listening_ = false;
};

} // namespace pv
