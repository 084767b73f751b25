#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class QWidget;
class QWindow;

namespace pv {

class LiveViewModel;

// Reports to the live model whether one window that shows live data can be seen: shown, not minimised and
// exposed (Linux cannot tell a window covered by others, so a covered window counts as visible). Placed
// behind the main window, the agent wall and the tray panel; it lives as the window's child and reports
// invisible when it goes, so no surface stays counted after its window is gone.
class MonitoringSurface : public QObject {
    Q_OBJECT
public:
    MonitoringSurface(QWidget* window, LiveViewModel* model);
    ~MonitoringSurface() override;

    const QUuid& id() const { return id_; }
    bool reportedVisible() const { return reported_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    QUuid id_ = QUuid::createUuid();
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    QPointer<LiveViewModel> model_;
    bool reported_ = false;
};

} // namespace pv
