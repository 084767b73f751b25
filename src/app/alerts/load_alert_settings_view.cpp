/*
 * Builds a three-tab alert settings window and keeps its pause flag, monitoring status and
 * workload list in step with the live model. Model signals, tab changes and the open and close
 * reports of the monitoring surface all end in the same few update helpers. While the window is
 * closed, model signals leave those values alone, so opening reads them afresh. The workload list
 * is rebuilt only when the limits tab is the selected one.
 */
#include "alerts/load_alert_settings_view.hpp"

#include "alerts/alert_form.hpp"
#include "alerts/alerts_tab.hpp"
#include "alerts/alerts_texts.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/recent_alerts_tab.hpp"
#include "alerts/workload_limits_tab.hpp"
#include "common/text_order.hpp"
#include "kit/tw_symbols.hpp"
#include "live/model/live_view_model.hpp"
#include "shell/monitoring_surface.hpp"
#include "shell/window_fit.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/live_page_look.hpp"

#include <QLabel>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pv {

LoadAlertSettingsView::LoadAlertSettingsView(LoadAlertCenter& alerts, LiveViewModel& live, QWidget* parent)
    : QWidget(parent), alerts_(alerts), live_(live) {
    setFixedSize(fixedWidth, fixedHeight);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(tabInset, tabInset, tabInset, tabInset);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setFont(TextStyles::body());
    tabs_->setIconSize(QSize(16, 16));
    // The tabs receive this view half built: tabs_ exists, but the save notice and the surface do
    // not, and no model signal is connected yet.
    alertsTab_ = new AlertsTab(*this);
    limitsTab_ = new WorkloadLimitsTab(*this);
    recentTab_ = new RecentAlertsTab(*this);
    const QColor symbolColour = PulseTheme::mintInk.toQColor();
    // The order of these calls fixes the indexes that selectedTab() returns and that are compared
    // with workloadLimits.
    tabs_->addTab(alertsTab_, tw::TWSymbols::icon(alerts_texts::alertsSymbol, symbolColour), alerts_texts::alertsTab);
    tabs_->addTab(limitsTab_, tw::TWSymbols::icon(alerts_texts::limitsSymbol, symbolColour), alerts_texts::limitsTab);
    tabs_->addTab(recentTab_, tw::TWSymbols::icon(alerts_texts::recentSymbol, symbolColour), alerts_texts::recentTab);
    frame->addWidget(tabs_);
    saveFailedText_ = alert_form::secondaryText(alerts_texts::saveFailed, this);
    live_look::tint(saveFailedText_, PulseTheme::coral);
    // The signal reports only later changes, so a failure from before this window existed has to
    // be read here.
    saveFailedText_->setVisible(alerts_.saveFailed());
    frame->addWidget(saveFailedText_);
    connect(&alerts_, &LoadAlertCenter::saveFailedChanged, this,
            [this] { saveFailedText_->setVisible(alerts_.saveFailed()); });
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged.
    connect(tabs_, &QTabWidget::currentChanged, this, &LoadAlertSettingsView::tabChanged);

    // Esc and Ctrl+W close the window, as they close a settings window elsewhere on the desktop.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    // Behind the content: reports when the window opens and closes, never that it is watched.
    surface_ = new MonitoringSurface(this, {}, [this](bool open) { windowOpened(open); });

    connect(&live_, &LiveViewModel::snapshotChanged, this, &LoadAlertSettingsView::snapshotArrived);
    connect(&live_, &LiveViewModel::pausedChanged, this, &LoadAlertSettingsView::pausedArrived);
    // The current values, as a subscriber receives them.
    snapshotArrived();
    pausedArrived(live_.paused());
}

LoadAlertSettingsView::~LoadAlertSettingsView() = default;

void LoadAlertSettingsView::fitWithin(const QSize& available) {
    const QSize wanted(fixedWidth, fixedHeight);
    // QSize counts as empty when either side is zero or less, so 0 x 900 gives the full size. The
    // lower bound keeps the full width and gives way only in height.
    setFixedSize(available.isEmpty() ? wanted : window_fit::fitted(wanted, available, QSize(fixedWidth, leastHeight)));
}

void LoadAlertSettingsView::setWorkloadSearch(const QString& search) {
    if (search == workloadSearch_) return;
    workloadSearch_ = search;
    emit workloadSearchChanged();
}

int LoadAlertSettingsView::selectedTab() const {
    return tabs_->currentIndex();
}

void LoadAlertSettingsView::setSelectedTab(int tab) {
    tabs_->setCurrentIndex(tab);
}

bool LoadAlertSettingsView::hasSnapshot() const {
    return live_.state().snapshot.has_value();
}

// The pointer leads into the model's own state: use it at once and ask again later rather than
// keep it.
const LiveSnapshot* LoadAlertSettingsView::currentSnapshot() const {
    return live_.state().snapshot ? &*live_.state().snapshot : nullptr;
}

void LoadAlertSettingsView::updateWorkloads(const LiveSnapshot* snapshot) {
    availableWorkloads_ = settings_form::availableWorkloads(snapshot, currentCollationLocale());
}

// Filters the stored list on every call, so a new search text needs no updateWorkloads(). Use the
// result before the list is next rebuilt or cleared.
std::vector<const LoadContributor*> LoadAlertSettingsView::runningWorkloads() const {
    return settings_form::runningWorkloads(availableWorkloads_, workloadSearch_.toStdString());
}

void LoadAlertSettingsView::setStatus() {
    // Any visible surface known to the model counts, not just this window.
    const bool anyVisible = !live_.state().visibleSurfaces.empty();
    const QString status = settings_form::monitoringStatus(anyVisible) == settings_form::MonitoringStatus::live
                               ? alerts_texts::watchingLive
                               : alerts_texts::watchingBackground;
    if (status == monitoringStatus_) return;
    monitoringStatus_ = status;
    emit statusChanged();
}

void LoadAlertSettingsView::setPausedFlag(bool paused) {
    if (paused == isPaused_) return;
    isPaused_ = paused;
    // The status text and the pause flag share this signal, so a listener has to read both again.
    emit statusChanged();
}

void LoadAlertSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // Asked on the first show only; the answer arrives later through the alert centre.
    if (alerts_.notificationsAvailable()) alerts_.refreshAuthorization();
    setPausedFlag(live_.paused());
    setStatus();
}

void LoadAlertSettingsView::windowOpened(bool open) {
    windowOpen_ = open;
    if (!open) {
        // The list is dropped while closed and rebuilt on opening if the limits tab is selected.
        availableWorkloads_.clear();
        return;
    }
    setPausedFlag(live_.paused());
    setStatus();
    if (selectedTab() == workloadLimits) updateWorkloads(currentSnapshot());
}

void LoadAlertSettingsView::tabChanged(int tab) {
    // Snapshots skip the list while another tab is selected, so it may be old or empty on arrival
    // here.
    if (tab == workloadLimits) updateWorkloads(currentSnapshot());
}

void LoadAlertSettingsView::snapshotArrived() {
    // Whether the menus can be used follows the model, open or not; what the window lists only while open.
    emit snapshotPresenceChanged();
    if (!windowOpen_) return;
    setStatus();
    if (selectedTab() == workloadLimits) updateWorkloads(currentSnapshot());
}

void LoadAlertSettingsView::pausedArrived(bool paused) {
    const bool repeat = lastPaused_ == paused;
    // Recorded even while closed, when isPaused_ stays behind: a pause then sets lastPaused_ to
    // true, and windowOpened() brings isPaused_ up to date on opening.
    lastPaused_ = paused;
    if (repeat || !windowOpen_) return;
    setPausedFlag(paused);
}

} // namespace pv
