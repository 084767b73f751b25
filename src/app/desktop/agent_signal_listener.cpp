#include "desktop/agent_signal_listener.hpp"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QMetaType>

#include <algorithm>
#include <string>

namespace pv {
namespace {

// The same value kinds the core reads from sd-bus; any other kind is kept as "no usable value".
AgentSignalValue valueOf(const QVariant& variant) {
    switch (variant.metaType().id()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::UChar:
        return static_cast<std::uint8_t>(variant.value<uchar>());
    case QMetaType::Short:
        return static_cast<std::int16_t>(variant.value<short>());
    case QMetaType::UShort:
        return static_cast<std::uint16_t>(variant.value<ushort>());
    case QMetaType::Int:
        return static_cast<std::int32_t>(variant.toInt());
    case QMetaType::UInt:
        return static_cast<std::uint32_t>(variant.toUInt());
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(variant.toLongLong());
    case QMetaType::ULongLong:
        return static_cast<std::uint64_t>(variant.toULongLong());
    case QMetaType::Double:
        return variant.toDouble();
    case QMetaType::QString: {
        const QString text = variant.toString();
        if (text.size() > AgentSignalListener::longestText) return std::monostate{};
        return text.toStdString();
    }
    default:
        return std::monostate{};
    }
}

bool isListedKey(const std::string& key) {
    return std::find(agent_signal_key::all.begin(), agent_signal_key::all.end(), key) != agent_signal_key::all.end();
}

} // namespace

AgentSignalListener::AgentSignalListener(QDBusConnection bus, Handler handler, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), handler_(std::move(handler)) {
    if (!bus_.isConnected()) return;
    thread_.setObjectName(QStringLiteral("agent signals"));
    decoder_ = new AgentSignalDecoder(this);
    decoder_->moveToThread(&thread_);
    thread_.start();
    const AgentSignalBusAddress& address = AgentWallSignal::busAddress();
    // No sender filter: the hook is a short-lived process of its own, with a new unique name each time. The
    // bus delivers each message on the decoder's thread.
    listening_ = bus_.connect(QString(), QString::fromStdString(address.path), QString::fromStdString(address.interface),
                              QString::fromStdString(address.member), decoder_, SLOT(received(QDBusMessage)));
}

AgentSignalListener::~AgentSignalListener() {
    if (decoder_ == nullptr) return;
    if (listening_) {
        const AgentSignalBusAddress& address = AgentWallSignal::busAddress();
        bus_.disconnect(QString(), QString::fromStdString(address.path), QString::fromStdString(address.interface),
                        QString::fromStdString(address.member), decoder_, SLOT(received(QDBusMessage)));
    }
    thread_.quit();
    thread_.wait();
    delete decoder_;
}

std::optional<AgentSignalUserInfo> AgentSignalListener::userInfo(const QDBusMessage& message) {
    if (message.signature() != QStringLiteral("a{sv}")) return std::nullopt;
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 1 || !arguments.front().canConvert<QDBusArgument>()) return std::nullopt;
    const auto dictionary = qdbus_cast<QVariantMap>(arguments.front().value<QDBusArgument>());
    AgentSignalUserInfo info;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const std::string key = it.key().toStdString();
        if (!isListedKey(key)) continue;
        QVariant value = it.value();
        if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        info.set(key, valueOf(value));
    }
    return info;
}

void AgentSignalDecoder::received(const QDBusMessage& message) {
    const auto info = AgentSignalListener::userInfo(message);
    if (!info) return;
    const auto signal = AgentWallSignal::fromUserInfo(&*info);
    if (!signal) return;
    // Dropped if the listener is gone by the time its thread gets to it.
    QMetaObject::invokeMethod(
        listener_, [listener = listener_, signal = *signal] { listener->handler_(signal); }, Qt::QueuedConnection);
}

} // namespace pv
