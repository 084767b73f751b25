#include "alerts/workload_limits_tab.hpp"

#include "alerts/alert_form.hpp"
#include "alerts/alert_stepper.hpp"
#include "alerts/alerts_texts.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pv {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A menu item shows the name as it is: an ampersand would otherwise mark a shortcut letter.
QString menuText(const std::string& name) {
    return qt(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The stored limit under `key`, or none once it was removed.
const WorkloadAlertLimit* limitOf(const LoadAlertCenter& centre, const std::string& key) {
    const auto& limits = centre.watchdogPolicy().limits;
    const auto found = limits.find(key);
    return found == limits.end() ? nullptr : &found->second;
}

void retire(QWidget* widget) {
    // A row may go while its own button's click is being handled.
    widget->hide();
    widget->deleteLater();
}

} // namespace

WorkloadLimitsTab::WorkloadLimitsTab(LoadAlertSettingsView& view) : view_(view) {
    LoadAlertCenter& centre = view_.centre();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* form = nullptr;
    outer->addWidget(alert_form::scrollingForm(this, form));

    QVBoxLayout* custom = alert_form::addSection(*form, alerts_texts::customLimits, alerts_texts::customLimitsFooter);
    QWidget* customGroup = custom->parentWidget();
    search_ = new QLineEdit(customGroup);
    search_->setPlaceholderText(alerts_texts::findWorkload);
    search_->setClearButtonEnabled(true);
    search_->setFont(TextStyles::body());
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: black; border: 1px solid %1; border-radius: 7px; "
                                          "padding: 5px 8px; }")
                               .arg(PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb)));
    custom->addWidget(search_);
    add_ = alert_form::menuButton(alerts_texts::addWorkload, customGroup);
    custom->addWidget(add_, 0, Qt::AlignLeft);
    auto* limitsBox = new QWidget(customGroup);
    limits_ = new QVBoxLayout(limitsBox);
    limits_->setContentsMargins(0, 0, 0, 0);
    limits_->setSpacing(6);
    custom->addWidget(limitsBox);

    QVBoxLayout* muted = alert_form::addSection(*form, alerts_texts::mutedHeader, {});
    QWidget* mutedGroup = muted->parentWidget();
    mute_ = alert_form::menuButton(alerts_texts::muteWorkload, mutedGroup);
    muted->addWidget(mute_, 0, Qt::AlignLeft);
    nothingMuted_ = alert_form::secondaryText(alerts_texts::nothingMuted, mutedGroup);
    muted->addWidget(nothingMuted_);
    auto* mutesBox = new QWidget(mutedGroup);
    mutes_ = new QVBoxLayout(mutesBox);
    mutes_->setContentsMargins(0, 0, 0, 0);
    mutes_->setSpacing(6);
    muted->addWidget(mutesBox);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { view_.setWorkloadSearch(text); });
    connect(&view_, &LoadAlertSettingsView::workloadSearchChanged, this, [this] {
        if (search_->text() != view_.workloadSearch()) search_->setText(view_.workloadSearch());
    });
    connect(add_->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(add_->menu(), false); });
    connect(mute_->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(mute_->menu(), true); });
    connect(&view_, &LoadAlertSettingsView::snapshotPresenceChanged, this, &WorkloadLimitsTab::refreshMenus);
    connect(&centre, &LoadAlertCenter::watchdogPolicyChanged, this, &WorkloadLimitsTab::refreshLimits);
    connect(&centre, &LoadAlertCenter::ignoredChanged, this, &WorkloadLimitsTab::refreshMutes);
    refreshMenus();
    refreshLimits();
    refreshMutes();
}

void WorkloadLimitsTab::refreshMenus() {
    // Without a snapshot there is nothing to pick from; an empty list (a search without a match) is no reason
    // to disable them.
    const bool usable = view_.hasSnapshot();
    add_->setEnabled(usable);
    mute_->setEnabled(usable);
}

void WorkloadLimitsTab::fillMenu(QMenu* menu, bool muting) {
    menu->clear();
    for (const LoadContributor* workload : view_.runningWorkloads()) {
        QAction* item = menu->addAction(menuText(workload->name()));
        item->setData(qt(workload->ignoreKey()));
        connect(item, &QAction::triggered, this, [this, muting, key = workload->ignoreKey(), name = workload->name()] {
            if (muting) view_.centre().ignore(key, name);
            else addLimit(key, name);
        });
    }
}

void WorkloadLimitsTab::addLimit(const std::string& key, const std::string& name) {
    LoadAlertCenter& centre = view_.centre();
    WatchdogPolicy policy = centre.watchdogPolicy();
    // A workload that has a limit already starts again from the general limits.
    policy.limits[key] = WorkloadAlertLimit{name, policy.processCPUPercent, policy.memoryGB};
    centre.setWatchdogPolicy(std::move(policy));
}

void WorkloadLimitsTab::refreshLimits() {
    LoadAlertCenter& centre = view_.centre();
    const std::vector<std::string> keys = settings_form::limitKeys(centre.watchdogPolicy());
    bool same = keys.size() == limitRows_.size();
    for (std::size_t i = 0; same && i < keys.size(); ++i)
        same = keys[i] == limitRows_[i].key;
    if (same) {
        for (const LimitRow& row : limitRows_) {
            if (const WorkloadAlertLimit* limit = limitOf(centre, row.key)) row.name->setText(qt(limit->name));
            row.cpu->refresh();
            row.memory->refresh();
        }
        return;
    }
    for (const LimitRow& row : limitRows_)
        retire(row.widget);
    limitRows_.clear();
    QWidget* box = limits_->parentWidget();
    for (const std::string& key : keys) {
        auto* widget = new QWidget(box);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(8);
        auto* title = new QHBoxLayout;
        title->setSpacing(8);
        auto* name = new QLabel(qt(limitOf(centre, key)->name), widget);
        name->setTextFormat(Qt::PlainText);
        name->setFont(TextStyles::headline());
        auto* remove = new VorixButton(alerts_texts::remove, false, widget);
        connect(remove, &VorixButton::clicked, this, [&centre, key] {
            WatchdogPolicy policy = centre.watchdogPolicy();
            policy.limits.erase(key);
            centre.setWatchdogPolicy(std::move(policy));
        });
        title->addWidget(name, 1);
        title->addWidget(remove);
        column->addLayout(title);
        // Each stepper changes one field of the limit in a copy of the policy and hands the policy back.
        const auto stepper = [&centre, key, widget](const QString& prefix, const QString& suffix,
                                                    settings_form::StepperRange range,
                                                    std::int64_t WorkloadAlertLimit::*member) {
            return new AlertStepper(
                {.prefix = prefix,
                 .suffix = suffix,
                 .range = range,
                 .value = [&centre, key, member] {
                     const WorkloadAlertLimit* limit = limitOf(centre, key);
                     return limit ? static_cast<double>(limit->*member) : 0.0;
                 },
                 .shown = [&centre, key, member] {
                     const WorkloadAlertLimit* limit = limitOf(centre, key);
                     return limit ? limit->*member : std::int64_t{0};
                 },
                 .write = [&centre, key, member](double stepped) {
                     WatchdogPolicy policy = centre.watchdogPolicy();
                     const auto found = policy.limits.find(key);
                     if (found == policy.limits.end()) return;
                     found->second.*member = static_cast<std::int64_t>(std::llround(stepped));
                     centre.setWatchdogPolicy(std::move(policy));
                 }},
                widget);
        };
        AlertStepper* cpuStepper =
            stepper(alerts_texts::limitCPU, alerts_texts::percent, {20, 1600, 10}, &WorkloadAlertLimit::cpuPercent);
        AlertStepper* memoryStepper = stepper(alerts_texts::residentMemory, alerts_texts::gigabytes, {1, 128, 1},
                                              &WorkloadAlertLimit::memoryGB);
        column->addWidget(cpuStepper);
        column->addWidget(memoryStepper);
        limits_->addWidget(widget);
        limitRows_.push_back({key, widget, name, remove, cpuStepper, memoryStepper});
    }
}

void WorkloadLimitsTab::refreshMutes() {
    const auto rows = settings_form::mutedRows(view_.centre().ignored());
    nothingMuted_->setVisible(rows.empty());
    bool same = rows.size() == muteRows_.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].first == muteRows_[i].key && qt(rows[i].second) == muteRows_[i].name->text();
    if (same) return;
    for (const MuteRow& row : muteRows_)
        retire(row.widget);
    muteRows_.clear();
    QWidget* box = mutes_->parentWidget();
    for (const auto& [key, name] : rows) {
        auto* widget = new QWidget(box);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* label = new QLabel(qt(name), widget);
        label->setTextFormat(Qt::PlainText);
        label->setFont(TextStyles::body());
        auto* unmute = new VorixButton(alerts_texts::unmute, false, widget);
        connect(unmute, &VorixButton::clicked, this, [this, key = key] { view_.centre().unignore(key); });
        line->addWidget(label, 1);
        line->addWidget(unmute);
        mutes_->addWidget(widget);
        muteRows_.push_back({key, widget, label, unmute});
    }
}

} // namespace pv
