/*
 * Turns a wanted on or off into a service call, then reads the status back, so the toggle follows
 * the system and not the request. A click runs through set(), which picks a message and emits
 * changed(); the widget then redraws from isEnabled() and message(). A Service must fill status,
 * registerItem and unregisterItem, since they are called without a test for emptiness; only
 * registrable may be left out.
 */
#include "lifecycle/vorix_launch_at_login.hpp"

#include "desktop/xdg_autostart.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "widgets/toggle_row.hpp"

#include <QSignalBlocker>

#include <memory>

namespace pv {

VorixLaunchAtLogin::Service VorixLaunchAtLogin::Service::autostart() {
    return autostart(XdgAutostart::forThisProgram());
}

VorixLaunchAtLogin::Service VorixLaunchAtLogin::Service::autostart(XdgAutostart made) {
    // The four actions share this one entry, which lives until the last copy of them is gone.
    auto entry = std::make_shared<XdgAutostart>(std::move(made));
    return Service{
        [entry] { return entry->enabled() ? Status::enabled : Status::notRegistered; },
        [entry] { return entry->enable(); },
        [entry] { return entry->disable(); },
        [entry] { return entry->registrable(); },
    };
}

VorixLaunchAtLogin::VorixLaunchAtLogin(Service service, QObject* parent) : QObject(parent), service_(std::move(service)) {
    const Status status = service_.status();
    isEnabled_ = status == Status::enabled;
    if (status == Status::requiresApproval) message_ = lifecycle_texts::loginNeedsApproval;
}

void VorixLaunchAtLogin::set(bool wanted) {
    const bool succeeded = wanted ? service_.registerItem() : service_.unregisterItem();
    if (succeeded)
        message_.reset();
    else if (wanted && service_.registrable && !service_.registrable())
        message_ = lifecycle_texts::loginNeedsInstalledProgram;
    else
        message_ = lifecycle_texts::loginChangeFailed;
    // Whatever was wanted, the toggle shows what the system now reports.
    const Status status = service_.status();
    isEnabled_ = status == Status::enabled;
    // Comes last so that it replaces the message chosen above: a registration that succeeds but
    // still awaits approval ends with the toggle off and the approval text.
    if (status == Status::requiresApproval) message_ = lifecycle_texts::loginNeedsApproval;
    emit changed();
}

VorixLaunchAtLoginToggle::VorixLaunchAtLoginToggle(VorixLaunchAtLogin& login, QWidget* parent)
    : QWidget(parent), login_(&login) {
    std::tie(toggle_, message_) = buildToggleRow(*this, lifecycle_texts::launchAtLogin);
    connect(toggle_, &QCheckBox::clicked, this, [this](bool on) {
        if (login_) login_->set(on);
        refresh();
    });
    connect(&login, &VorixLaunchAtLogin::changed, this, &VorixLaunchAtLoginToggle::refresh);
    refresh();
}

void VorixLaunchAtLoginToggle::refresh() {
    if (!login_) return;
    // setChecked would emit `toggled` to outside listeners as if the user had acted.
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(login_->isEnabled());
    message_->setText(login_->message().value_or(QString()));
    message_->setVisible(login_->message().has_value());
}

} // namespace pv
