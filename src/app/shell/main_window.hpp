#pragma once

// The "main" window: its menu bar and its content. The content holds the dashboard only while the window is
// open: closing drops the dashboard and everything it holds; showing the window again builds a new one on
// the page that was open before.

#include "shell/dashboard_view.hpp"
#include "shell/monitoring_surface.hpp"
#include "shell/window_fit.hpp"

#include <QMainWindow>
#include <QPointer>

namespace pv {

class DashboardWindowContent : public QWidget {
public:
    // The least the content needs. It is below what the pages need to show everything at once, so the whole
    // window, menu bar and the window manager's frame included, fits a 1366x768 laptop screen under a 32 px
    // panel; there the sidebar and the page scroll rather than clip.
    static constexpr int minimumWidth = 980;
    static constexpr int minimumHeight = 600;

    // `options` are handed to every dashboard built here; their destination is the first page, and their
    // destination callback is kept and told as well.
    DashboardWindowContent(DiagnosisViewModel& diagnosis, LiveViewModel& live, DashboardView::Options options,
                           MonitoringSurface::VisibilityReport visibility, QWidget* parent = nullptr);

    bool windowOpen() const { return windowOpen_; }
    const QString& destination() const { return options_.destination; }
    DashboardView* dashboard() const { return dashboard_; }
    MonitoringSurface* surface() const { return surface_; }

private:
    void setWindowOpen(bool open);

    DiagnosisViewModel& diagnosis_;
    LiveViewModel& live_;
    DashboardView::Options options_;
    std::function<void(const QString&)> ownerCallback_;
    bool windowOpen_ = true;
    QPointer<DashboardView> dashboard_;
    MonitoringSurface* surface_ = nullptr;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 800;
    // Room kept for the window manager's frame around the window, which is unknown before it first shows.
    static constexpr int frameAllowance = window_fit::frameAllowanceHeight;

    // The window's first size for a screen whose available area is `available`: the default content size
    // with the menu bar above it, within what the screen leaves for the window, never below the minimum.
    static QSize firstSize(const QSize& available, int menuBarHeight, const QSize& minimum);

    MainWindow(DashboardWindowContent* content, QWidget* parent = nullptr);
    DashboardWindowContent* content() const { return content_; }
    // The one "PulseVorix" menu and its Settings item (the update items go in above it).
    QMenu* applicationMenu() const { return applicationMenu_; }
    QAction* settingsAction() const { return settingsAction_; }
    // Shows the window, restored when minimised, in front.
    void bringForward();

signals:
    // Every time the window shows.
    void appeared();
    void aboutRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DashboardWindowContent* content_;
    QMenu* applicationMenu_ = nullptr;
    QAction* settingsAction_ = nullptr;
};

} // namespace pv
