/*
 * Shows the program's status as a tray icon with a popup panel and a menu. The constructor already
 * makes the panel, so its content can be set before show() creates the icon, the menu and the
 * session bus watcher. An icon and tooltip given earlier are stored and used when show() runs. The
 * presence of a tray is asked through trayExists_, and hostSeen_ remembers the last positive
 * answer, so that checkHost() can tell a tray that left from one that was never there.
 */
#include "shell/tray_status.hpp"

#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_resources.hpp"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <algorithm>

namespace pv {

TrayPanel::TrayPanel(MonitoringSurface::VisibilityReport visibility, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    pulseTheme(this);
    setAttribute(Qt::WA_StyledBackground);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The panel takes the size its layout asks for and cannot be resized otherwise, which is how
    // it follows its content.
    column_->setSizeConstraint(QLayout::SetFixedSize);
    new MonitoringSurface(this, std::move(visibility));
}

// The old widget is deleted first, which also takes it out of the layout. If it was destroyed
// elsewhere, the QPointer is null and the delete does nothing. `content` must not be null or the
// widget already held.
void TrayPanel::setContent(QWidget* content) {
    delete content_;
    content_ = content;
    content->setParent(this);
    column_->addWidget(content);
}

bool TrayPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The content's height changed (sessions came or went, a note appeared): the popup follows it and stays
    // on the screen.
    if (event->type() == QEvent::LayoutRequest) {
        // The size is settled before placed() is called, because placed() works with width() and
        // height(). A hidden panel is not moved here; popUpAt() places it when it opens.
        adjustSize();
        if (isVisible()) move(placed(pos()));
    }
    return handled;
}

void TrayPanel::paintEvent(QPaintEvent*) {
    // A popup has no frame from the window manager: its own edge sets it off from the window behind it.
    QPainter painter(this);
    painter.fillRect(rect(), PulseTheme::fog.toQColor());
    painter.setPen(QPen(PulseTheme::mintInk.opacity(0.35).toQColor(), 1));
    // A 1 px line is centred on its path, so the half pixel inset puts it on the outermost pixels:
    // in a panel 200 px wide it runs from 0.5 to 199.5.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QPoint TrayPanel::placed(const QPoint& point) const {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return point;
    const QRect area = screen->availableGeometry();
    // right() is the last column inside the area, hence the + 1. On an area from 0 to 1919 a panel
    // 300 px wide may start at 1620 at most, so a pointer at 1900 gives 1620. For a panel wider
    // than the area the inner max yields the left edge, which also keeps the upper bound of clamp
    // from falling below the lower one.
    return {std::clamp(point.x(), area.left(), std::max(area.left(), area.right() + 1 - width())),
            std::clamp(point.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height()))};
}

void TrayPanel::popUpAt(const QPoint& point) {
    adjustSize();
    move(placed(point));
    show();
    raise();
    activateWindow();
}

TrayStatus::TrayStatus(MonitoringSurface::VisibilityReport visibility, std::function<bool()> trayExists,
                       QObject* parent)
    : QObject(parent), trayExists_(trayExists ? std::move(trayExists) : std::function<bool()>(&TrayStatus::available)) {
    // The panel is a widget and this object is not, so it has no parent to delete it; the
    // destructor does. The same holds for the menu made in show().
    panel_ = new TrayPanel(std::move(visibility));
    tooltip_ = shell_texts::trayTooltip;
    if (const auto& image = PulseArtwork::appIcon()) statusIcon_ = QIcon(QPixmap::fromImage(*image));
}

// The icon goes first because it refers to the menu, which it does not own. Deleting null is fine
// when show() never ran.
TrayStatus::~TrayStatus() {
    delete icon_;
    delete menu_;
    delete panel_;
}

bool TrayStatus::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

namespace {
// Where a desktop's StatusNotifierItem host takes the items it shows.
const QString notifierWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
} // namespace

// Reports the change from present to absent once: the answers yes, no, no emit hostLost at the
// second call only. A later yes arms it again. The flag is cleared before the signal, so a
// receiver that calls back in here does not set off a second one.
bool TrayStatus::checkHost() {
    const bool present = trayExists_();
    if (present) {
        hostSeen_ = true;
        return true;
    }
    if (!hostSeen_) return false;
    hostSeen_ = false;
    emit hostLost();
    return false;
}

void TrayStatus::show() {
    // A second call must not make another icon, menu or bus watcher.
    if (icon_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(notifierWatcherService, bus,
                                                QDBusServiceWatcher::WatchForRegistration |
                                                    QDBusServiceWatcher::WatchForUnregistration,
                                                this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            notifierWatcher_ = true;
            // Qt's own watcher registers the item again; the tray counts once that has run.
            QTimer::singleShot(0, this, &TrayStatus::checkHost);
        });
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            notifierWatcher_ = false;
            QTimer::singleShot(0, this, &TrayStatus::checkHost);
        });
        // Asked after the watcher is connected, so a service that registers in between is not
        // missed. A failed reply counts as false.
        if (const QDBusConnectionInterface* names = bus.interface())
            notifierWatcher_ = names->isServiceRegistered(notifierWatcherService).value();
    }
    // Starting without a tray is no loss: hostLost needs a tray that was seen here or by a later
    // checkHost().
    hostSeen_ = trayExists_();
    icon_ = new QSystemTrayIcon(statusIcon_, this);
    icon_->setToolTip(tooltip_);
    menu_ = new QMenu;
    pulseTheme(menu_);
    connect(menu_->addAction(shell_texts::showStatusItem), &QAction::triggered, this,
            [this] { panel_->popUpAt(QCursor::pos()); });
    connect(menu_->addAction(shell_texts::openMainWindowItem), &QAction::triggered, this, &TrayStatus::openMainWindow);
    menu_->addSeparator();
    connect(menu_->addAction(shell_texts::quitItem), &QAction::triggered, this, &TrayStatus::quitRequested);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click opens the panel; other activation reasons are ignored here.
        if (reason == QSystemTrayIcon::Trigger) panel_->popUpAt(QCursor::pos());
    });
    // Shown also where no tray exists yet: Qt docks a shown icon in the X tray that announces itself later.
    icon_->show();
}

void TrayStatus::setStatus(const QIcon& icon, const QString& tooltip) {
    statusIcon_ = icon;
    tooltip_ = tooltip;
    if (!icon_) return;
    icon_->setIcon(icon);
    icon_->setToolTip(tooltip);
}

} // namespace pv
