#pragma once

// The update driver: decides whether the update framework runs at all (only for a configured, signed
// release), mirrors its state for the menu, and keeps it from interrupting work. A check or an
// install-and-relaunch waits while the application is busy and resumes by itself on the first change
// notice that finds it idle. Everything runs on the GUI thread.

#include "lifecycle/update_framework.hpp"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace pv {

struct VorixUpdateGate {
    bool pendingCheck = false;                 // a background check refused while busy
    std::function<void()> deferredInstall;     // the relaunch held while busy
};

// Change notices of the models the idle test reads; the driver listens to `notice()`.
class UpdateChangeStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void notice();
};

class VorixAppUpdates : public QObject, public UpdaterDelegate {
    Q_OBJECT
public:
    VorixAppUpdates(QString appName, QString busyMessage,
                    std::shared_ptr<UpdateFramework> framework = std::make_shared<UnconfiguredUpdateFramework>(),
                    QObject* parent = nullptr);
    ~VorixAppUpdates() override;

    bool canCheck() const { return canCheck_; }
    bool isAvailable() const { return isAvailable_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    void setAutomaticallyChecks(bool value);
    bool waitingForIdle() const { return waitingForIdle_; }
    const VorixUpdateGate& gate() const { return gate_; }
    const QString& appName() const { return appName_; }
    const QString& busyMessage() const { return busyMessage_; }
    bool started() const { return static_cast<bool>(idle_); }
    // The idle test answers yes (false before `start`).
    bool isIdle() const { return idle_ && idle_(); }
    bool hasController() const { return static_cast<bool>(controller_); }

    // Starts once: installs the idle test, listens to `stream` (each notice handled after the change that
    // caused it), then creates and starts the framework's controller when the release is configured.
    void start(UpdateChangeStream* stream, std::function<bool()> isIdle);
    void resumeWhenIdle();
    // A user-initiated check, when a controller exists.
    void checkForUpdates();

    // True only for a release with an Ed25519 signing key, an https feed and automatic install off.
    static bool hasConfiguration(const QVariantMap& configuration);

    std::optional<UpdateRefusal> mayPerformCheck(UpdateCheckKind kind) override;
    bool shouldPostponeRelaunch(std::function<void()> relaunch) override;

signals:
    // After any change of the published state, and after each change notice (the idle test may differ).
    void changed();

private:
    void setCanCheck(bool value);
    void updateWaiting();

    QString appName_;
    QString busyMessage_;
    std::shared_ptr<UpdateFramework> framework_;
    std::unique_ptr<UpdateController> controller_;
    VorixUpdateGate gate_;
    std::function<bool()> idle_;
    bool canCheck_ = false;
    bool isAvailable_ = false;
    bool automaticallyChecks_ = true;
    bool waitingForIdle_ = false;
};

} // namespace pv
