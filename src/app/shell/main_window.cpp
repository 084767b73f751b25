/*
 * Ties the dashboard's lifetime to its window's: the surface reports the window open or closed,
 * and the content builds or deletes the dashboard in answer. The options outlive each dashboard
 * and carry the last destination over to the next one. The window around it adds a menu whose
 * items only emit signals, and chooses a first size once menu and content are in place.
 */
#include "shell/main_window.hpp"

#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/dark_menu.hpp"

#include <QMenuBar>
#include <QVBoxLayout>

namespace pv {

DashboardWindowContent::DashboardWindowContent(DiagnosisViewModel& diagnosis, LiveViewModel& live,
                                               DashboardView::Options options,
                                               MonitoringSurface::VisibilityReport visibility, QWidget* parent)
    : QWidget(parent), diagnosis_(diagnosis), live_(live), options_(std::move(options)),
      ownerCallback_(std::move(options_.onDestinationChanged)) {
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Set before the first dashboard is built, because each dashboard gets its own copy of the
    // options. The owner's callback was moved out above and is called from here.
    options_.onDestinationChanged = [this](const QString& destination) {
        options_.destination = destination;
        if (ownerCallback_) ownerCallback_(destination);
    };
    // Built at once, so the window has real content to measure. If the window is still hidden when
    // the event loop next runs, the surface's first report is "closed" and this dashboard is
    // deleted again.
    setWindowOpen(true);
    surface_ = new MonitoringSurface(this, std::move(visibility), [this](bool open) { setWindowOpen(open); });
}

void DashboardWindowContent::setWindowOpen(bool open) {
    windowOpen_ = open;
    if (!open) {
        // The QPointer turns null on deletion, which lets the next opening build a new dashboard;
        // deleting a null one does nothing.
        delete dashboard_;
        return;
    }
    if (dashboard_) return;
    dashboard_ = new DashboardView(diagnosis_, live_, options_, this);
    layout()->addWidget(dashboard_);
}

MainWindow::MainWindow(DashboardWindowContent* content, QWidget* parent) : QMainWindow(parent), content_(content) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(shell_texts::mainWindowTitle);
    pulseTheme(this);
    setCentralWidget(content_);

    auto* menu = new DarkMenu(shell_texts::menuTitle, menuBar());
    menuBar()->addMenu(menu);
    applicationMenu_ = menu;
    connect(menu->addAction(shell_texts::aboutItem), &QAction::triggered, this, &MainWindow::aboutRequested);
    menu->addSeparator();
    QAction* settings = menu->addAction(shell_texts::settingsItem);
    settingsAction_ = settings;
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    menu->addSeparator();
    QAction* quit = menu->addAction(shell_texts::quitItem);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::NoRole);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);

    QSize available = window_fit::availableFor(*this);
    if (available.isEmpty()) available = QSize(defaultWidth, defaultHeight * 2);
    resize(firstSize(available, menuBar()->sizeHint().height(), minimumSizeHint()));
}

QSize MainWindow::firstSize(const QSize& available, int menuBarHeight, const QSize& minimum) {
    return window_fit::fitted(QSize(defaultWidth, defaultHeight + menuBarHeight), available, minimum);
}

void MainWindow::bringForward() {
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    emit appeared();
}

} // namespace pv
