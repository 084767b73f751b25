#pragma once

// The agent wall's window: the wall on the dark theme, 1080 x 720 at first and never under 520 x 360, with
// a monitoring surface behind it so its visibility counts for the sampling cadence. It starts the live model
// when first shown and asks once, one turn of the event loop after that, to go full screen (the window
// manager may refuse; a window already full screen is left as it is, and leaving full screen afterwards is
// the user's choice: F11 and Escape leave it, F11 enters it again, Ctrl+W closes the wall). The window keeps
// the window manager's decorations.

#include "shell/monitoring_surface.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pv {

class AgentWallView;
class LiveViewModel;

// Asks for full screen once per window, on the turn after the window is first shown.
class AgentWallFullScreenRequest : public QObject {
public:
    using Enter = std::function<void(QWidget*)>;
    // `enter` puts the window into full screen (tests count the requests).
    explicit AgentWallFullScreenRequest(QWidget* window, Enter enter = {});
    bool requested() const { return requested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    Enter enter_;
    bool requested_ = false;
};

class AgentWallWindow : public QWidget {
public:
    static constexpr int defaultWidth = 1080;
    static constexpr int defaultHeight = 720;
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 360;

    // `visibility` receives the window's visibility reports for the live model.
    AgentWallWindow(LiveViewModel& live, MonitoringSurface::VisibilityReport visibility,
                    AgentWallFullScreenRequest::Enter enterFullScreen = {}, QWidget* parent = nullptr);

    AgentWallView* wall() const { return wall_; }
    AgentWallFullScreenRequest* fullScreenRequest() const { return request_; }
    MonitoringSurface* surface() const { return surface_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    LiveViewModel& live_;
    AgentWallView* wall_ = nullptr;
    AgentWallFullScreenRequest* request_ = nullptr;
    MonitoringSurface* surface_ = nullptr;
};

} // namespace pv
