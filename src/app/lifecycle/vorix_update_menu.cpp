#include "lifecycle/vorix_update_menu.hpp"

#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_app_updates.hpp"

#include <QAction>
#include <QMenu>

namespace pv {

VorixUpdateMenu::VorixUpdateMenu(VorixAppUpdates& updates, QMenu& menu, QAction* before)
    : QObject(&menu), updates_(&updates) {
    auto add = [&](const QString& text) {
        auto* action = new QAction(text, &menu);
        menu.insertAction(before, action);
        return action;
    };
    check_ = add(lifecycle_texts::checkForUpdates);
    automatic_ = add(lifecycle_texts::automaticallyCheck);
    automatic_->setCheckable(true);
    waiting_ = add(lifecycle_texts::updateWaits);
    waiting_->setEnabled(false);
    unconfigured_ = add(lifecycle_texts::updatesUnconfigured);
    unconfigured_->setEnabled(false);

    connect(check_, &QAction::triggered, this, [this] {
        if (updates_) updates_->checkForUpdates();
    });
    // `triggered` comes only from the user, never from the programmatic setChecked in refresh().
    connect(automatic_, &QAction::triggered, this, [this](bool on) {
        if (updates_) updates_->setAutomaticallyChecks(on);
    });
    connect(&updates, &VorixAppUpdates::changed, this, &VorixUpdateMenu::refresh);
    connect(&menu, &QMenu::aboutToShow, this, &VorixUpdateMenu::refresh);
    refresh();
}

void VorixUpdateMenu::refresh() {
    if (!updates_) return;
    check_->setEnabled(updates_->canCheck() && updates_->isIdle());
    // Without a configured release the toggle can be neither used nor unchecked, so it shows no mark at all
    // rather than the default "on" the user could never turn off.
    const bool available = updates_->isAvailable();
    automatic_->setChecked(available && updates_->automaticallyChecks());
    automatic_->setEnabled(available);
    waiting_->setVisible(updates_->waitingForIdle());
    unconfigured_->setVisible(!updates_->isAvailable());
}

} // namespace pv
