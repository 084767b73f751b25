#include "desktop/logind_sleep_watcher.hpp"

namespace pv {

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) return;
    // Naming the service makes QtDBus match on its current owner, so no other peer can fake a sleep.
    listening_ = bus_.connect(service, path, interface, member, this, SLOT(prepareForSleep(bool)));
}

LogindSleepWatcher::~LogindSleepWatcher() {
    if (listening_) bus_.disconnect(service, path, interface, member, this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWatcher::prepareForSleep(bool sleeping) {
    if (sleeping)
        emit willSleep();
    else
        emit didWake();
}

} // namespace pv
