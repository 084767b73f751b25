#include "lifecycle/vorix_completion_notices.hpp"

#include "desktop/freedesktop_notifier.hpp"
#include "desktop/program_notice.hpp"
#include "desktop/xdg_autostart.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "stores/user_defaults.hpp"
#include "widgets/toggle_row.hpp"

#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>

namespace pv {

namespace {

// Every toggle that exists, so a choice stored through one shows on all of them (GUI thread only).
std::vector<QPointer<VorixCompletionNoticeToggle>>& completionToggles() {
    static std::vector<QPointer<VorixCompletionNoticeToggle>> toggles;
    return toggles;
}

} // namespace

VorixCompletionNoticeClicks::VorixCompletionNoticeClicks(std::function<void()> openReport, QObject* parent)
    : QObject(parent), openReport_(std::move(openReport)) {
    // Listening from the start: a click that came before the listener would be lost.
    if (const auto notifier = VorixCompletionNotices::environment().notifier) {
        events_ = new FreedesktopNotificationEvents(notifier->bus(), this);
        connect(events_, &FreedesktopNotificationEvents::actionInvoked, this,
                [this](uint clicked, const QString& action) {
                    // Every program's notices are broadcast: only a click on one of ours opens the report.
                    if (action != QLatin1String(FreedesktopNotifier::defaultAction)) return;
                    if (std::find(posted_.begin(), posted_.end(), clicked) == posted_.end()) return;
                    if (openReport_) openReport_();
                });
        connect(events_, &FreedesktopNotificationEvents::closed, this,
                [this](uint closed, uint) { std::erase(posted_, closed); });
    }
}

void VorixCompletionNoticeClicks::remember(uint id) {
    std::erase(posted_, id); // a server may hand out an id again
    posted_.push_back(id);
    while (posted_.size() > rememberedLimit)
        posted_.pop_front();
}

VorixCompletionNotices::Environment VorixCompletionNotices::systemEnvironment() {
    return Environment{
        &XdgAutostart::runsInstalled,
        std::make_shared<FreedesktopNotifier>(lifecycle_texts::appName),
    };
}

VorixCompletionNotices::Environment& VorixCompletionNotices::environment() {
    static Environment current = systemEnvironment();
    return current;
}

bool VorixCompletionNotices::isAvailable() {
    return environment().installed && environment().installed();
}

bool VorixCompletionNotices::anyWindowShown(const std::vector<const QWidget*>& windows) {
    for (const QWidget* window : windows) {
        if (window == nullptr || !window->isVisible() || window->isMinimized()) continue;
        const QWindow* handle = window->windowHandle();
        if (handle && handle->isExposed()) return true;
    }
    return false;
}

void VorixCompletionNotices::setEnabled(bool wanted, UserDefaults& defaults, QObject* context,
                                        std::function<void(bool)> done) {
    const auto notifier = environment().notifier;
    if (!wanted || !isAvailable() || !notifier) {
        defaults.set(defaultsKey, false);
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    notifier->askAvailability(context, [&defaults, done = std::move(done)](bool granted) {
        defaults.set(defaultsKey, granted);
        done(granted);
    });
}

void VorixCompletionNotices::postIfWindowHidden(const QString& title, const QString& body,
                                                const UserDefaults& defaults,
                                                const std::vector<const QWidget*>& appWindows,
                                                VorixCompletionNoticeClicks& clicks) {
    if (!isAvailable()) return;
    if (!defaults.boolean(defaultsKey).value_or(false) || anyWindowShown(appWindows)) return;
    const auto notifier = environment().notifier;
    if (!notifier) return;
    // The body asks the user to open the program: a click on the notice does it.
    notifier->post(ProgramNotice::make(title, body), &clicks, [clicks = QPointer(&clicks)](uint id) {
        if (clicks) clicks->remember(id);
    });
}

void VorixCompletionNotices::announceChoice(bool enabled) {
    auto& toggles = completionToggles();
    std::erase_if(toggles,
                  [](const QPointer<VorixCompletionNoticeToggle>& toggle) { return toggle.isNull(); });
    for (const auto& toggle : std::vector(toggles))
        if (toggle) toggle->follow(enabled);
}

VorixCompletionNoticeToggle::VorixCompletionNoticeToggle(QString title, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults),
      enabled_(defaults.boolean(VorixCompletionNotices::defaultsKey).value_or(false)) {
    std::tie(toggle_, note_) = buildToggleRow(*this, title);
    connect(toggle_, &QCheckBox::clicked, this, [this](bool wanted) {
        // The stored state stays shown until the answer arrives.
        refresh();
        VorixCompletionNotices::setEnabled(wanted, defaults_, this, [this, wanted](bool stored) {
            enabled_ = stored;
            unavailable_ = wanted && !stored;
            // Say which of the two kept notices away.
            note_->setText(VorixCompletionNotices::isAvailable() ? lifecycle_texts::noNotificationServer
                                                                 : lifecycle_texts::noticesNeedInstalledProgram);
            refresh();
            VorixCompletionNotices::announceChoice(stored);
            emit answered();
        });
    });
    auto& toggles = completionToggles();
    std::erase_if(toggles,
                  [](const QPointer<VorixCompletionNoticeToggle>& toggle) { return toggle.isNull(); });
    toggles.push_back(this);
    refresh();
}

void VorixCompletionNoticeToggle::follow(bool enabled) {
    enabled_ = enabled;
    // Notices that are on need no note; one that is off keeps this toggle's own note, if it has one.
    if (enabled) unavailable_ = false;
    refresh();
}

void VorixCompletionNoticeToggle::refresh() {
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(enabled_);
    note_->setVisible(unavailable_);
}

} // namespace pv
