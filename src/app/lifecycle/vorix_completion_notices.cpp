#include "lifecycle/vorix_completion_notices.hpp"

#include "desktop/freedesktop_notifier.hpp"
#include "desktop/xdg_autostart.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "stores/user_defaults.hpp"
#include "widgets/toggle_row.hpp"

#include <QSignalBlocker>
#include <QWindow>

namespace pv {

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
                                                const std::vector<const QWidget*>& appWindows) {
    if (!isAvailable()) return;
    if (!defaults.boolean(defaultsKey).value_or(false) || anyWindowShown(appWindows)) return;
    if (const auto notifier = environment().notifier) notifier->post(title, body);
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
            emit answered();
        });
    });
    refresh();
}

void VorixCompletionNoticeToggle::refresh() {
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(enabled_);
    note_->setVisible(unavailable_);
}

} // namespace pv
