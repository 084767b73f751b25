/*
 * Stands in for the update framework and its controller without doing any update work. A test may
 * edit the configuration map first; createController() then hands over a counting controller and
 * keeps plain pointers to it and to the delegate. Through these the test changes answers, reads
 * counts and calls back after ownership has passed to the caller.
 */
#pragma once

// An update framework of the tests' own: configured like a signed release, its controller counts what it is
// asked and reports whether it can check as the test sets it.

#include "lifecycle/update_framework.hpp"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace pv::test {

// Thirty-two equal bytes, which base64 turns into 44 characters, the last one padding.
inline const QString validUpdateKey = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());

inline QVariantMap configuredUpdates() {
    return {{UpdateFramework::publicKeyEntry, validUpdateKey},
            {UpdateFramework::feedEntry, QStringLiteral("https://updates.example.com/appcast.xml")},
            {UpdateFramework::automaticInstallEntry, false},
            {UpdateFramework::allowsAutomaticInstallEntry, false}};
}

struct FakeUpdateController : UpdateController {
    int started = 0, userChecks = 0, backgroundChecks = 0;
    bool canCheck = true, automatic = false;
    std::function<void(bool)> observer;
    void start() override { ++started; }
    void checkForUpdates() override { ++userChecks; }
    void checkInBackground() override { ++backgroundChecks; }
    bool canCheckForUpdates() const override { return canCheck; }
    // Only stores the callback, replacing an earlier one. Changing canCheck does not call it, so a
    // test that wants the change announced must call observer itself.
    void observeCanCheck(std::function<void(bool)> o) override { observer = std::move(o); }
    bool automaticallyChecks() const override { return automatic; }
    void setAutomaticallyChecks(bool value) override { automatic = value; }
};

struct FakeUpdateFramework : UpdateFramework {
    QVariantMap config = configuredUpdates();
    FakeUpdateController* controller = nullptr;
    UpdaterDelegate* delegate = nullptr;
    QVariantMap configuration() const override { return config; }
    std::unique_ptr<UpdateController> createController(UpdaterDelegate& d) override {
        delegate = &d;
        auto made = std::make_unique<FakeUpdateController>();
        // Taken before the return gives the object away: it dangles once the owner destroys the
        // controller, and a second call overwrites it.
        controller = made.get();
        return made;
    }
};

} // namespace pv::test
