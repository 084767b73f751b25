#pragma once

// Sits behind a window's content, watches that window and reports, under an identity of its own, whether
// the window can be seen (to the live model, so it samples fast only while somebody looks) and when the
// window opens and closes (to its owner). A window is visible while it is shown, not minimised and exposed;
// a covered window cannot be told apart on this desktop and counts as visible.

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QWindow;

namespace pv {

class MonitoringSurface : public QObject {
    Q_OBJECT
public:
    // Receives (surface id, visible).
    using VisibilityReport = std::function<void(const QUuid&, bool)>;
    // Receives true when the window opened, false when it is closing; one event-loop turn after the change,
    // and only when no opposite change overtook it.
    using OpenReport = std::function<void(bool)>;

    // `host` is the content the surface stands behind; it watches host's window. An empty `visibility`
    // means the surface never reports to the live model (the Settings window).
    MonitoringSurface(QWidget* host, VisibilityReport visibility, OpenReport onWindowOpen = {});
    ~MonitoringSurface() override;

    const QUuid& id() const { return id_; }
    void setOnWindowOpen(OpenReport report) { onWindowOpen_ = std::move(report); }

    // The rule, with what the desktop cannot tell passed in.
    static bool visibleWindow(bool shown, bool minimised, bool exposed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();
    void reportVisibility();
    void reportOpen(bool open);
    void reportVisible(bool visible);
    bool windowVisible() const;

    const QUuid id_;
    QPointer<QWidget> host_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    VisibilityReport visibility_;
    OpenReport onWindowOpen_;
    std::optional<bool> lastOpen_;
    std::uint64_t openReports_ = 0;
};

} // namespace pv
