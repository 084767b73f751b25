#pragma once

// Launch at login: one toggle and the line under it that says when the change failed or needs the user's
// approval. The service behind it is three replaceable actions, so every answer of the system can be tried.

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace pv {

class XdgAutostart;

class VorixLaunchAtLogin : public QObject {
    Q_OBJECT
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    struct Service {
        std::function<Status()> status;
        std::function<bool()> registerItem;    // false when the change failed
        std::function<bool()> unregisterItem;  // false when the change failed
        // Whether this program can be registered at all; empty means it can. A failed registration of a
        // program that cannot says so instead of the general failure.
        std::function<bool()> registrable = {};

        // The user's XDG autostart entry for this program.
        static Service autostart();
        // The same over `entry` (another configuration folder or installed program).
        static Service autostart(XdgAutostart entry);
    };

    explicit VorixLaunchAtLogin(Service service, QObject* parent = nullptr);

    bool isEnabled() const { return isEnabled_; }
    const std::optional<QString>& message() const { return message_; }

    void set(bool wanted);

signals:
    void changed();

private:
    Service service_;
    bool isEnabled_ = false;
    std::optional<QString> message_;
};

// The "Launch at Login" toggle with its message line.
class VorixLaunchAtLoginToggle : public QWidget {
    Q_OBJECT
public:
    explicit VorixLaunchAtLoginToggle(VorixLaunchAtLogin& login, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }
    QLabel* messageLabel() const { return message_; }

private:
    void refresh();

    QPointer<VorixLaunchAtLogin> login_;
    QCheckBox* toggle_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace pv
