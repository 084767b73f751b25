#include "shell/tray_status.hpp"

#include "shell/shell_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_artwork.hpp"
#include "theme/vorix_button.hpp"
#include "theme/vorix_resources.hpp"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(9);
    auto* mark = new VorixArtwork(true, 5, this);
    mark->setFixedSize(24, 24);
    auto* name = new QLabel(shell_texts::brandName, this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(17);
    font.setBold(true);
    name->setFont(font);
    brand->addWidget(mark);
    brand->addWidget(name, 1);
    column->addLayout(brand);
    options_ = new QVBoxLayout;
    options_->setSpacing(8);
    column->addLayout(options_);
    auto* open = new VorixButton(shell_texts::openMainWindowItem, true, this);
    auto* quit = new VorixButton(shell_texts::quitButtonPrefix + shell_texts::productName, false, this);
    column->addWidget(open);
    column->addWidget(quit);
    connect(open, &QAbstractButton::clicked, this, [this] {
        hide();
        emit openMainWindow();
    });
    connect(quit, &QAbstractButton::clicked, this, [this] {
        hide();
        emit quitRequested();
    });
    // Wide enough for the longest option on one line.
    setFixedWidth(300);
    new MonitoringSurface(this, std::move(visibility));
}

bool TrayPanel::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // An option's note came or went: the popup follows its content's height and stays on the screen.
    if (event->type() == QEvent::LayoutRequest) {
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
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QPoint TrayPanel::placed(const QPoint& point) const {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return point;
    const QRect area = screen->availableGeometry();
    return {std::clamp(point.x(), area.left(), std::max(area.left(), area.right() + 1 - width())),
            std::clamp(point.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height()))};
}

void TrayPanel::addOption(QWidget* option) {
    option->setParent(this);
    options_->addWidget(option);
}

void TrayPanel::popUpAt(const QPoint& point) {
    adjustSize();
    move(placed(point));
    show();
    raise();
    activateWindow();
}

TrayStatus::TrayStatus(MonitoringSurface::VisibilityReport visibility, QObject* parent) : QObject(parent) {
    panel_ = new TrayPanel(std::move(visibility));
    connect(panel_, &TrayPanel::openMainWindow, this, &TrayStatus::openMainWindow);
    connect(panel_, &TrayPanel::quitRequested, this, &TrayStatus::quitRequested);
}

TrayStatus::~TrayStatus() {
    delete icon_;
    delete menu_;
    delete panel_;
}

bool TrayStatus::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayStatus::show() {
    if (!available()) return false;
    if (icon_) return true;
    const auto& image = PulseArtwork::appIcon();
    icon_ = new QSystemTrayIcon(image ? QIcon(QPixmap::fromImage(*image)) : QIcon(), this);
    icon_->setToolTip(shell_texts::trayTooltip);
    menu_ = new QMenu;
    connect(menu_->addAction(shell_texts::showStatusItem), &QAction::triggered, this,
            [this] { panel_->popUpAt(QCursor::pos()); });
    connect(menu_->addAction(shell_texts::openMainWindowItem), &QAction::triggered, this, &TrayStatus::openMainWindow);
    menu_->addSeparator();
    connect(menu_->addAction(shell_texts::quitItem), &QAction::triggered, this, &TrayStatus::quitRequested);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) panel_->popUpAt(QCursor::pos());
    });
    icon_->show();
    return true;
}

} // namespace pv
