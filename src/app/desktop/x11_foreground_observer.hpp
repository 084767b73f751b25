#pragma once

#include <QObject>

#include <memory>
#include <string>

class QSocketNotifier;

namespace pv {

class ActiveWindowWatch;

// Announces each change of the window with the input focus under X11 or XWayland, as the window manager
// records it on the root window. Under plain Wayland or without a display it announces nothing.
class X11ForegroundObserver : public QObject {
    Q_OBJECT
public:
    explicit X11ForegroundObserver(const std::string& displayName, QObject* parent = nullptr);
    explicit X11ForegroundObserver(QObject* parent = nullptr);
    ~X11ForegroundObserver() override;

    bool observing() const { return notifier_ != nullptr; }

signals:
    void activated();

private:
    void readEvents();

    std::unique_ptr<ActiveWindowWatch> watch_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace pv
