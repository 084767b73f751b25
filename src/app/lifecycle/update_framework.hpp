#pragma once

// What the update driver needs of a software-update framework: a controller created unstarted with the
// driver as its delegate, an updater with an observable can-check state, an automatic-check setting and a
// background check, and the two questions the framework asks its delegate. The Linux build ships no
// framework and no feed: its configuration is empty, so no controller is ever created.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace pv {

enum class UpdateCheckKind { background, userInitiated };

// The error a refused check fails with.
struct UpdateRefusal {
    QString domain;
    int code = 0;
    QString description;
    bool operator==(const UpdateRefusal&) const = default;
};

class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // Whether a check of this kind may run now; the refusal when not.
    virtual std::optional<UpdateRefusal> mayPerformCheck(UpdateCheckKind kind) = 0;
    // Whether to hold the relaunch that installs a downloaded update; `relaunch` goes on with it.
    virtual bool shouldPostponeRelaunch(std::function<void()> relaunch) = 0;
};

class UpdateController {
public:
    virtual ~UpdateController() = default;
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;          // user-initiated; the framework shows its own windows
    virtual void checkInBackground() = 0;        // scheduled kind
    virtual bool canCheckForUpdates() const = 0;
    // Called with every new can-check value.
    virtual void observeCanCheck(std::function<void(bool)> observer) = 0;
    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool value) = 0;
};

class UpdateFramework {
public:
    // The entry names a release's configuration uses.
    static constexpr const char* publicKeyEntry = "UpdatePublicEDKey";
    static constexpr const char* feedEntry = "UpdateFeedURL";
    static constexpr const char* automaticInstallEntry = "UpdateAutomaticallyUpdate";
    static constexpr const char* allowsAutomaticInstallEntry = "UpdateAllowsAutomaticUpdates";

    virtual ~UpdateFramework() = default;
    // The release's configuration (empty when it has none).
    virtual QVariantMap configuration() const = 0;
    // A controller, not yet started, asking `delegate` its questions.
    virtual std::unique_ptr<UpdateController> createController(UpdaterDelegate& delegate) = 0;
};

// This build's framework: no configuration, no controller.
class UnconfiguredUpdateFramework final : public UpdateFramework {
public:
    QVariantMap configuration() const override { return {}; }
    std::unique_ptr<UpdateController> createController(UpdaterDelegate&) override { return nullptr; }
};

} // namespace pv
