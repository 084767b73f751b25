#pragma once

// The update driver's items in the application menu: the check, the automatic-check toggle, and the two
// notes (shown as disabled items while they apply). Kept in step with the driver's changes and refreshed
// each time the menu opens, since the check's enabled state asks the idle test.

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

namespace pv {

class VorixAppUpdates;

class VorixUpdateMenu : public QObject {
    Q_OBJECT
public:
    // Adds the items to `menu`, before `before` (at the end when none).
    VorixUpdateMenu(VorixAppUpdates& updates, QMenu& menu, QAction* before = nullptr);

    QAction* checkAction() const { return check_; }
    QAction* automaticAction() const { return automatic_; }
    QAction* waitingNote() const { return waiting_; }
    QAction* configurationNote() const { return unconfigured_; }

    void refresh();

private:
    QPointer<VorixAppUpdates> updates_;
    QAction* check_ = nullptr;
    QAction* automatic_ = nullptr;
    QAction* waiting_ = nullptr;
    QAction* unconfigured_ = nullptr;
};

} // namespace pv
