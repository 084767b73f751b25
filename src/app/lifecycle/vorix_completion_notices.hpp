#pragma once

// Completion notices: when the user opted in, the end of a recording is announced by a desktop notice, but
// only while none of the program's own windows (the main window, Settings, the agent wall) is on screen.
// Other top-level widgets do not count: under an X tray the docked tray icon is one, shown exactly while the
// user has closed the windows to the tray. Only the installed program posts them. A notice names the program
// (its desktop entry and its icon) and a click on it opens the report. The choice lives in the user defaults
// under "notifyOnBackgroundCompletion" (absent = off); every toggle of it (the tray panel's and Settings')
// shows the stored choice as soon as any of them changes it.

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace pv {

class FreedesktopNotificationEvents;
class FreedesktopNotifier;
class UserDefaults;

// The notices this run posted, and what a click on one of them does: the report opens. It listens to the
// notifier of the environment in force when it is made.
class VorixCompletionNoticeClicks : public QObject {
    Q_OBJECT
public:
    // Enough for every recording of a long session; an older notice's click is then ignored.
    static constexpr std::size_t rememberedLimit = 32;

    explicit VorixCompletionNoticeClicks(std::function<void()> openReport, QObject* parent = nullptr);
    // The server's id of a notice just posted.
    void remember(uint id);

private:
    std::function<void()> openReport_;
    std::deque<uint> posted_;
    FreedesktopNotificationEvents* events_ = nullptr;
};

class VorixCompletionNotices {
public:
    static constexpr const char* defaultsKey = "notifyOnBackgroundCompletion";

    struct Environment {
        std::function<bool()> installed;            // runs from the installed layout
        std::shared_ptr<FreedesktopNotifier> notifier;
    };

    // The running program's: installed layout, the session bus.
    static Environment systemEnvironment();
    // What every caller uses; tests replace it.
    static Environment& environment();

    static bool isAvailable();
    // Stores and answers (on `context`, later) the choice: on only when available and the notification
    // server answers and offers actions; off otherwise, without asking anything.
    static void setEnabled(bool wanted, UserDefaults& defaults, QObject* context, std::function<void(bool)> done);
    // One of `windows` (the program's own; null for one not open) is shown, not minimised and exposed.
    // Being covered by other windows cannot be seen and does not matter.
    static bool anyWindowShown(const std::vector<const QWidget*>& windows);
    // Posts at once, without waiting, when available, opted in and none of the program's windows shows; a
    // click on the notice reaches `clicks`.
    static void postIfWindowHidden(const QString& title, const QString& body, const UserDefaults& defaults,
                                   const std::vector<const QWidget*>& appWindows,
                                   VorixCompletionNoticeClicks& clicks);
    // Tells every toggle that the stored choice is now `enabled`.
    static void announceChoice(bool enabled);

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

    // A toggle stored `enabled` (this one or another).
    void follow(bool enabled);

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
