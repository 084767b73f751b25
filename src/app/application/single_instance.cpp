#include "application/single_instance.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace pv {

SingleInstance::SingleInstance(std::function<void()> activate, QObject* parent)
    : QObject(parent), activate_(std::move(activate)) {}

SingleInstance::~SingleInstance() {
    if (!owned_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

SingleInstance::Claim SingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return Claim::noBus;
    // The object is in place before the name is, so a launch that finds the name can always call it.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) return Claim::noBus;
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Claim::first;
    }
    bus.unregisterObject(objectPath);
    return reply.isValid() ? Claim::alreadyRunning : Claim::noBus;
}

bool SingleInstance::activateRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, QStringLiteral("com.brightfold.pulsevorix.App"),
                                       QStringLiteral("Activate"));
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate() {
    if (activate_) activate_();
}

} // namespace pv
