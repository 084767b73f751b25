#pragma once

// Completion notices: when the user opted in, the end of a recording is announced by a desktop notice, but
// only while no window of the program that could show the report is on screen. Only the installed program
// posts them. The choice lives in the user defaults under "notifyOnBackgroundCompletion" (absent = off).

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace pv {

class FreedesktopNotifier;
class UserDefaults;

class VorixCompletionNotices {
public:
    static constexpr const char* defaultsKey = "notifyOnBackgroundCompletion";

    struct Environment {
        std::function<bool()> installed;            // runs from the installed layout
        std::shared_ptr<FreedesktopNotifier> notifier;
        std::function<bool()> hasVisibleAppWindow;
    };

    // The running program's: installed layout, the session bus, its own top-level windows.
    static Environment systemEnvironment();
    // What every caller uses; tests replace it.
    static Environment& environment();

    static bool isAvailable();
    // Stores and answers (on `context`, later) the choice: on only when available and the notification
    // server answers and offers actions; off otherwise, without asking anything.
    static void setEnabled(bool wanted, UserDefaults& defaults, QObject* context, std::function<void(bool)> done);
    // A shown, not minimised, exposed top-level window that can be a main window (not a popup, tool or
    // dialog). Being covered by other windows cannot be seen and does not matter.
    static bool hasVisibleAppWindow();
    // Posts at once, without waiting, when available, opted in and no window is visible.
    static void postIfWindowHidden(const QString& title, const QString& body, const UserDefaults& defaults);

    VorixCompletionNotices() = delete;
};

// The opt-in toggle: shows the stored choice until the answer to a change arrives, and the note when the
// user asked for notices and they could not be had.
class VorixCompletionNoticeToggle : public QWidget {
    Q_OBJECT
public:
    VorixCompletionNoticeToggle(QString title, UserDefaults& defaults, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return toggle_; }
    QLabel* note() const { return note_; }
    bool enabled() const { return enabled_; }
    bool unavailable() const { return unavailable_; }

signals:
    void answered();

private:
    void refresh();

    UserDefaults& defaults_;
    bool enabled_ = false;
    bool unavailable_ = false;
    QCheckBox* toggle_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace pv
