/*
 * Builds the alert settings form and keeps it in step with the alert centre, which owns the
 * values. The constructor adds the sections from top to bottom, connects the change signals and
 * then calls refresh() to fill the still empty widgets. Control flows one way round: a user's
 * click calls a setter of the centre, the centre emits a change signal, and refresh() reads the
 * values back into the controls. The widgets hold no settings of their own, so a change the centre
 * turns down shows as the control jumping back. The view and its centre must outlive the tab,
 * because the handlers refer to them directly.
 */
#include "alerts/alerts_tab.hpp"

#include "alerts/alert_form.hpp"
#include "alerts/alert_stepper.hpp"
#include "alerts/alerts_texts.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "common/date_text.hpp"
#include "desktop/desktop_workspace.hpp"
#include "lifecycle/lifecycle_texts.hpp"
#include "lifecycle/vorix_completion_notices.hpp"
#include "kit/tw_symbols.hpp"
#include "live/model/live_view_model.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/toggle_row.hpp"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pv {
namespace {

using settings_form::StepperRange;
using settings_form::wholeNumber;
using Kind = LoadAlert::Kind;

// Makes a borderless horizontal line of widgets: the container is returned, and its layout is
// handed out through `layout` for the caller to fill.
QWidget* row(QWidget* parent, QHBoxLayout*& layout) {
    auto* widget = new QWidget(parent);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

// An integer setting as a stepper's value: exact up to 2^53, far beyond every range here.
double asValue(std::int64_t value) {
    return static_cast<double>(value);
}

// Rounds rather than truncates, so a stepped value that lands just below a whole number, such as
// 79.9999999, is stored as 80 and not as 79.
std::int64_t asInteger(double stepped) {
    return static_cast<std::int64_t>(std::llround(stepped));
}

} // namespace

AlertsTab::AlertsTab(LoadAlertSettingsView& view) : view_(view) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* form = nullptr;
    // scrollingForm() sets `form` as it returns, so the sections can only be built after this
    // line.
    outer->addWidget(alert_form::scrollingForm(this, form));
    buildFirstSection(*form);
    buildCompletionNotices(*form);
    buildWholeComputer(*form);
    buildPolicy(*form);

    LoadAlertCenter& centre = view_.centre();
    // Every one of these signals leads to the same full refresh(), so a handler need not know
    // which control shows the value. They are emitted after refused writes too, which is what puts
    // a clicked control back to the stored state. A new setting shown on this tab needs its signal
    // in this list.
    for (auto changed : {&LoadAlertCenter::enabledChanged, &LoadAlertCenter::cpuPercentChanged,
                         &LoadAlertCenter::cpuSecondsChanged, &LoadAlertCenter::memorySecondsChanged,
                         &LoadAlertCenter::cooldownMinutesChanged, &LoadAlertCenter::watchdogPolicyChanged,
                         &LoadAlertCenter::authorizationChanged, &LoadAlertCenter::snoozedUntilChanged})
        connect(&centre, changed, this, &AlertsTab::refresh);
    connect(&view_, &LoadAlertSettingsView::statusChanged, this, &AlertsTab::refresh);
    // The steppers filled themselves when they were built, but the switches, the status, the
    // snooze and the notification rows get their first contents here.
    refresh();
}

void AlertsTab::buildFirstSection(QVBoxLayout& form) {
    LoadAlertCenter& centre = view_.centre();
    QVBoxLayout* rows = alert_form::addSection(form, {}, alerts_texts::firstFooter);
    // The returned layout already sits on the framed group, so its parent widget is the right
    // parent for the rows.
    QWidget* group = rows->parentWidget();

    enabled_ = newSwitch(alerts_texts::notifyToggle, group);
    // Listens to clicked and not to toggled: clicked comes only from the user, so the setChecked()
    // in refresh() does not write the value back to the centre. Capturing `centre` by reference
    // binds the centre itself, not the local name, so the handler stays valid after this method
    // returns.
    connect(enabled_, &QCheckBox::clicked, this, [&centre](bool on) { centre.setEnabled(on); });
    rows->addWidget(enabled_);

    QHBoxLayout* statusLine = nullptr;
    QWidget* statusRow = row(group, statusLine);
    pausedSymbol_ = new QLabel(statusRow);
    pausedSymbol_->setPixmap(
        tw::TWSymbols::icon(alerts_texts::pausedSymbol, PulseTheme::amber.toQColor()).pixmap(16, 16));
    pausedSymbol_->setAlignment(Qt::AlignTop);
    // Starts empty; refreshStatus() supplies the text and the colour.
    status_ = alert_form::secondaryText({}, statusRow);
    statusLine->addWidget(pausedSymbol_);
    statusLine->addWidget(status_, 1);
    rows->addWidget(statusRow);

    // The snooze row: a running snooze with its end and the resume button, or the menu.
    snoozeRow_ = new QWidget(group);
    auto* snoozeStack = new QVBoxLayout(snoozeRow_);
    snoozeStack->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* snoozedLine = nullptr;
    snoozedRow_ = row(snoozeRow_, snoozedLine);
    snoozedText_ = new QLabel(snoozedRow_);
    snoozedText_->setTextFormat(Qt::PlainText);
    snoozedText_->setFont(TextStyles::body());
    resume_ = new VorixButton(alerts_texts::resumeAlerts, false, snoozedRow_);
    connect(resume_, &VorixButton::clicked, this, [&centre] {
        centre.setSnoozedUntil(std::nullopt);
        // The watchdog starts from nothing after a resume, so its next alert rests only on
        // snapshots taken from here on.
        centre.resetWatchdog();
    });
    snoozedLine->addWidget(snoozedText_);
    snoozedLine->addStretch(1);
    snoozedLine->addWidget(resume_);
    snoozeStack->addWidget(snoozedRow_);
    snoozeMenu_ = alert_form::menuButton(alerts_texts::snoozeMenu, snoozeRow_);
    // The title and the length are paired by hand: a new entry needs a text that names the same
    // number of minutes as the value passed to snooze().
    for (const auto& [title, minutes] : {std::pair{alerts_texts::snooze15, 15}, std::pair{alerts_texts::snooze60, 60}}) {
        QAction* item = snoozeMenu_->menu()->addAction(title);
        // The length is copied into the handler because the loop variable is gone long before the
        // item is chosen.
        connect(item, &QAction::triggered, this, [&centre, minutes = minutes] { centre.snooze(minutes); });
    }
    snoozeStack->addWidget(snoozeMenu_, 0, Qt::AlignLeft);
    rows->addWidget(snoozeRow_);
    // The snooze ends with the clock, not with any change the window hears: each time the row draws it
    // compares the end with now and switches to the menu once the end has passed.
    snoozedRow_->installEventFilter(this);

    // One container for the text and both buttons, so that refreshNotifications() can take the
    // whole row away when there is nothing to say.
    notificationRow_ = new QWidget(group);
    auto* notificationColumn = new QVBoxLayout(notificationRow_);
    notificationColumn->setContentsMargins(0, 0, 0, 0);
    notificationColumn->setSpacing(6);
    notificationText_ = alert_form::secondaryText({}, notificationRow_);
    openSettings_ = new VorixButton(alerts_texts::openNotificationSettings, false, notificationRow_);
    connect(openSettings_, &VorixButton::clicked, this, [] { DesktopWorkspace::shared().openNotificationSettings(); });
    allow_ = new VorixButton(alerts_texts::allowNotifications, false, notificationRow_);
    // The answer comes later through authorizationChanged, which refreshes the row; nothing is
    // changed here on the click itself.
    connect(allow_, &VorixButton::clicked, this, [&centre] { centre.requestAuthorization(); });
    notificationColumn->addWidget(notificationText_);
    notificationColumn->addWidget(openSettings_, 0, Qt::AlignLeft);
    notificationColumn->addWidget(allow_, 0, Qt::AlignLeft);
    rows->addWidget(notificationRow_);
}

void AlertsTab::buildCompletionNotices(QVBoxLayout& form) {
    // Beside the alerts' notices, and reachable where the desktop has no tray to show the panel's switch.
    const auto defaults = view_.live().defaults();
    // Without a settings store the section is left out altogether and completionNotices_ stays
    // null, so users of completionNotices() have to check it.
    if (!defaults) return;
    QVBoxLayout* rows = alert_form::addSection(form, {}, {});
    completionNotices_ =
        new VorixCompletionNoticeToggle(lifecycle_texts::notifyWhenDiagnosisFinishes, *defaults, rows->parentWidget());
    rows->addWidget(completionNotices_);
}

void AlertsTab::buildWholeComputer(QVBoxLayout& form) {
    LoadAlertCenter& centre = view_.centre();
    QVBoxLayout* rows = alert_form::addSection(form, alerts_texts::wholeComputer, {});
    // One row of the table below: the label's two parts, the range and the centre's getter and
    // setter as member pointers, so that one loop can build all the steppers.
    struct Threshold {
        QString prefix, suffix;
        StepperRange range;
        std::int64_t (LoadAlertCenter::*get)() const;
        void (LoadAlertCenter::*set)(std::int64_t);
    };
    for (const Threshold& t : {
             // The range reads as lowest value, highest value and step: the CPU share runs from 50
             // to 100 in steps of 5, so 80 goes to 85 or 75.
             Threshold{alerts_texts::cpuShare, alerts_texts::cpuShareUnit, {50, 100, 5}, &LoadAlertCenter::cpuPercent,
                       &LoadAlertCenter::setCpuPercent},
             Threshold{alerts_texts::cpuSustained, alerts_texts::seconds, {30, 600, 30}, &LoadAlertCenter::cpuSeconds,
                       &LoadAlertCenter::setCpuSeconds},
             Threshold{alerts_texts::memorySustained, alerts_texts::seconds, {30, 600, 30},
                       &LoadAlertCenter::memorySeconds, &LoadAlertCenter::setMemorySeconds},
             Threshold{alerts_texts::cooldown, alerts_texts::minutes, {5, 120, 5}, &LoadAlertCenter::cooldownMinutes,
                       &LoadAlertCenter::setCooldownMinutes},
         }) {
        auto* stepper = new AlertStepper(
            {.prefix = t.prefix,
             .suffix = t.suffix,
             .range = t.range,
             .value = [&centre, get = t.get] { return asValue((centre.*get)()); },
             .shown = [&centre, get = t.get] { return (centre.*get)(); },
             .write = [&centre, set = t.set](double v) { (centre.*set)(asInteger(v)); }},
            rows->parentWidget());
        // steppers_ is filled in build order, which is the order steppers() promises, so this
        // section has to be built before the policy's.
        steppers_.push_back(stepper);
        rows->addWidget(stepper);
    }
}

void AlertsTab::buildPolicy(QVBoxLayout& form) {
    LoadAlertCenter& centre = view_.centre();
    // Both sections are created before any row is added, so heat stands below workloads whatever
    // the order of the calls further down.
    QVBoxLayout* workloads = alert_form::addSection(form, alerts_texts::workloadsHeader, alerts_texts::workloadsFooter);
    QVBoxLayout* heat = alert_form::addSection(form, alerts_texts::heatHeader, alerts_texts::heatFooter);

    // Adds the switch for one kind of alert. The policy holds the enabled kinds as a set, so a
    // click inserts the kind or erases it in a copy of the current policy and hands that back
    // whole.
    const auto addToggle = [&](QVBoxLayout* rows, const QString& title, Kind kind) {
        QCheckBox* toggle = newSwitch(title, rows->parentWidget());
        connect(toggle, &QCheckBox::clicked, this, [&centre, kind](bool on) {
            // The policy is read at the moment of the click, not when the form is built, so
            // changes made by other controls since then are kept.
            WatchdogPolicy policy = centre.watchdogPolicy();
            if (on) policy.kinds.insert(kind);
            else policy.kinds.erase(kind);
            centre.setWatchdogPolicy(std::move(policy));
        });
        kindToggles_.push_back(toggle);
        // Pairs the switch with its kind so that refresh() can look up its state; kindToggles_
        // holds the same switches without the kind for the accessor.
        toggleKinds_.emplace_back(toggle, kind);
        rows->addWidget(toggle);
    };
    // A policy stepper changes one field of a copy and hands the whole policy back.
    const auto addInteger = [&](QVBoxLayout* rows, const QString& prefix, const QString& suffix, StepperRange range,
                                std::int64_t WatchdogPolicy::*field) {
        auto* stepper = new AlertStepper(
            {.prefix = prefix,
             .suffix = suffix,
             .range = range,
             .value = [&centre, field] { return asValue(centre.watchdogPolicy().*field); },
             .shown = [&centre, field] { return centre.watchdogPolicy().*field; },
             .write =
                 [&centre, field](double v) {
                     WatchdogPolicy policy = centre.watchdogPolicy();
                     policy.*field = asInteger(v);
                     centre.setWatchdogPolicy(std::move(policy));
                 }},
            rows->parentWidget());
        steppers_.push_back(stepper);
        rows->addWidget(stepper);
    };
    // Seconds are real; `per` turns them into the shown unit (60: minutes).
    const auto addSeconds = [&](QVBoxLayout* rows, const QString& prefix, const QString& suffix, StepperRange range,
                                double WatchdogPolicy::*field, double per = 1) {
        auto* stepper = new AlertStepper(
            {.prefix = prefix,
             .suffix = suffix,
             .range = range,
             .value = [&centre, field] { return centre.watchdogPolicy().*field; },
             .shown = [&centre, field, per] { return wholeNumber(centre.watchdogPolicy().*field / per); },
             .write =
                 [&centre, field](double v) {
                     WatchdogPolicy policy = centre.watchdogPolicy();
                     policy.*field = v;
                     centre.setWatchdogPolicy(std::move(policy));
                 }},
            rows->parentWidget());
        steppers_.push_back(stepper);
        rows->addWidget(stepper);
    };

    // The order of the calls from here on is the order of the rows on screen and also that of
    // steppers() and kindToggles(), so moving a line changes what an index means to their users.
    addToggle(workloads, alerts_texts::processCPUToggle, Kind::processCPU);
    // Counted in percent of one core, so the range goes up to 800, eight full cores, unlike the
    // whole-computer share, which ends at 100.
    addInteger(workloads, alerts_texts::processCPU, alerts_texts::processCPUUnit, {20, 800, 10},
               &WatchdogPolicy::processCPUPercent);
    addSeconds(workloads, alerts_texts::limitDuration, alerts_texts::seconds, {60, 900, 30},
               &WatchdogPolicy::processSeconds);
    addToggle(workloads, alerts_texts::largeMemoryToggle, Kind::largeMemory);
    addInteger(workloads, alerts_texts::residentMemory, alerts_texts::gigabytes, {1, 128, 1}, &WatchdogPolicy::memoryGB);
    addToggle(workloads, alerts_texts::growthToggle, Kind::memoryGrowth);
    addInteger(workloads, alerts_texts::growth, alerts_texts::growthUnit, {128, 8192, 128}, &WatchdogPolicy::growthMB);
    // 120 to 900 seconds in steps of 60, which the label shows as 2 to 15 minutes.
    addSeconds(workloads, alerts_texts::growthWindow, alerts_texts::minutes, {120, 900, 60},
               &WatchdogPolicy::growthSeconds, 60);

    addToggle(heat, alerts_texts::thermalToggle, Kind::thermal);
    addSeconds(heat, alerts_texts::thermalDuration, alerts_texts::seconds, {30, 600, 30},
               &WatchdogPolicy::thermalSeconds);
    addToggle(heat, alerts_texts::fansToggle, Kind::fans);
    addInteger(heat, alerts_texts::fanSpeed, alerts_texts::fanSpeedUnit, {50, 100, 5}, &WatchdogPolicy::fanPercent);
    addSeconds(heat, alerts_texts::fanDuration, alerts_texts::seconds, {60, 600, 30}, &WatchdogPolicy::fanSeconds);
}

void AlertsTab::refresh() {
    const LoadAlertCenter& centre = view_.centre();
    // Setting the checked state from code does not emit clicked, so this cannot loop back into
    // setEnabled().
    enabled_->setChecked(centre.enabled());
    refreshStatus();
    refreshSnooze();
    refreshNotifications();
    for (AlertStepper* stepper : steppers_)
        stepper->refresh();
    for (const auto& [toggle, kind] : toggleKinds_)
        toggle->setChecked(centre.watchdogPolicy().kinds.contains(kind));
}

void AlertsTab::refreshStatus() {
    const bool paused = view_.isPaused();
    pausedSymbol_->setVisible(paused);
    status_->setText(paused ? alerts_texts::paused : view_.monitoringStatus());
    // The pause notice takes the normal ink and the routine status the secondary one, so the
    // colour has to be set again each time the text changes.
    alert_form::tintControl(status_, paused ? PulseTheme::ink : PulseTheme::secondaryInk);
}

// Compares the stored end with the live model's clock on every call; the centre may still hold an
// end that has already passed.
bool AlertsTab::snoozeShown() const {
    return settings_form::snoozeRunning(view_.centre().snoozedUntil(), view_.live().now());
}

void AlertsTab::refreshSnooze() {
    const LoadAlertCenter& centre = view_.centre();
    const bool running = snoozeShown();
    // The end is dereferenced only inside this branch, as there may be none when no snooze is
    // running.
    if (running)
        snoozedText_->setText(alerts_texts::snoozedUntil +
                              QString::fromStdString(date_text::format(*centre.snoozedUntil(), date_text::Style::none,
                                                                       date_text::Style::shortStyle,
                                                                       date_text::currentTimeLocale())));
    snoozedRow_->setVisible(running);
    snoozeMenu_->setVisible(!running);
    // Snoozing is offered only while alerts are on; a snooze that is already running can be
    // resumed either way.
    snoozeMenu_->setEnabled(centre.enabled());
}

void AlertsTab::refreshNotifications() {
    using settings_form::NotificationRow;
    const LoadAlertCenter& centre = view_.centre();
    // The choice among the row's states is made in one function from plain flags, and the lines
    // below only translate its answer into visible widgets.
    const NotificationRow shown = settings_form::notificationRow(
        centre.enabled(), centre.authorization() == NotificationAuthorization::denied,
        centre.authorization() == NotificationAuthorization::notDetermined, centre.notificationsAvailable());
    notificationText_->setVisible(shown == NotificationRow::denied || shown == NotificationRow::needsInstalledApp);
    // Any state other than denied gets the second text, which does no harm because the line above
    // hides the label in the remaining states.
    notificationText_->setText(shown == NotificationRow::denied ? alerts_texts::notificationsDenied
                                                                : alerts_texts::needsInstalledApp);
    openSettings_->setVisible(shown == NotificationRow::denied);
    allow_->setVisible(shown == NotificationRow::askPermission);
    notificationRow_->setVisible(shown != NotificationRow::nothing);
}

bool AlertsTab::eventFilter(QObject* watched, QEvent* event) {
    // The switch is put off to the next turn of the event loop, because hiding the row and showing
    // the menu changes the layout, which must not happen in the middle of a paint. Once the row is
    // hidden it gets no more paint events, so the check stops by itself.
    if (watched == snoozedRow_ && event->type() == QEvent::Paint && snoozedRow_->isVisible() && !snoozeShown())
        QTimer::singleShot(0, this, &AlertsTab::refreshSnooze);
    // The event is passed on in every case, so the row still paints normally this time.
    return QWidget::eventFilter(watched, event);
}

} // namespace pv
