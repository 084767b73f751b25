#pragma once

// Hears the agent status message that the agent hook posts on the user's session bus and hands every message
// that decodes to a valid signal to its owner. Messages that do not decode are dropped without a trace. The
// bus is the user's own; any of the user's programs may post, which is why every field is validated on
// receipt. Without a session bus it stays silent.
//
// Any program of the user may also flood the bus with messages of megabytes each: they are decoded and
// checked on a thread of the listener's own, and a text longer than any valid field is dropped before it is
// converted further, so the window's thread only ever sees signals that passed every check.

#ifndef Q_MOC_RUN
#include "agents/agent_wall_signal.hpp"
#endif

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <QThread>

#include <functional>
#include <optional>

namespace pv {

class AgentSignalListener;

// Lives on the listener's own thread: decodes each message there and hands a valid signal to the listener's
// thread.
class AgentSignalDecoder : public QObject {
    Q_OBJECT
public:
    explicit AgentSignalDecoder(AgentSignalListener* listener) : listener_(listener) {}

public slots:
    void received(const QDBusMessage& message);

private:
    AgentSignalListener* listener_;
};

class AgentSignalListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const AgentWallSignal&)>;

    AgentSignalListener(QDBusConnection bus, Handler handler, QObject* parent = nullptr);
    ~AgentSignalListener() override;

    // The bus answered and the message is being listened to.
    bool listening() const { return listening_; }

    // The thread messages are decoded on.
    const QThread* decodingThread() const { return &thread_; }

    // A text value longer than this (in UTF-16 units) is no usable value: every text the signal carries is
    // far shorter (the longest, the task label, is 96 characters).
    static constexpr qsizetype longestText = 4096;

    // The user-info of one message as the core decoder reads it: only the known keys, each value of the
    // kind it crossed the bus with (a text longer than longestText as no usable value). Nothing when the
    // body is not one dictionary of strings to variants.
    static std::optional<AgentSignalUserInfo> userInfo(const QDBusMessage& message);

private:
    friend class AgentSignalDecoder;

    QDBusConnection bus_;
    Handler handler_;
    QThread thread_;
    AgentSignalDecoder* decoder_ = nullptr;
    bool listening_ = false;
};

} // namespace pv
