/*
 * Edits two lists the centre owns, custom limits and muted workloads, and never changes its own
 * lists directly. A menu pick, a button or a stepper writes to the centre; its change signals then
 * run refreshLimits() or refreshMutes(), which hand fresh entries to the models behind the lists.
 * The constructor makes only the search field and the menus, while build() makes models and lists
 * on the first show, so until then the list pointers are null. Row handlers find their workload by
 * key, not by row number.
 */
#include "alerts/workload_limits_tab.hpp"

#include "alerts/alert_form.hpp"
#include "alerts/alert_stepper.hpp"
#include "alerts/alerts_texts.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "alerts/workload_list_model.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"
#include "widgets/visible_row_list.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace pv {
namespace {

// Rows each list shows before it scrolls.
constexpr int limitRowsShown = 4;
constexpr int muteRowsShown = 8;

// A menu item shows the name as it is: an ampersand would otherwise mark a shortcut letter.
QString menuText(const std::string& name) {
    // "R&D" becomes "R&&D", which the menu draws as "R&D"; unescaped, it would show as "RD" with
    // the D underlined.
    return qText(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The stored limit under `key`, or none once it was removed.
const WorkloadAlertLimit* limitOf(const LoadAlertCenter& centre, const std::string& key) {
    // The result points into the centre's policy, so callers read it at once and don't keep it
    // across a setWatchdogPolicy().
    const auto& limits = centre.watchdogPolicy().limits;
    const auto found = limits.find(key);
    return found == limits.end() ? nullptr : &found->second;
}

// A row's widget, carrying the parts the tab hands out.
class LimitRowWidget : public QWidget {
public:
    using QWidget::QWidget;
    WorkloadLimitsTab::LimitRow parts{};
};

// muteRows() and the list's update function cast every row widget of the mute list to this type,
// so makeMuteRow() must go on returning it.
class MuteRowWidget : public QWidget {
public:
    using QWidget::QWidget;
    WorkloadLimitsTab::MuteRow parts{};
};

} // namespace

WorkloadLimitsTab::WorkloadLimitsTab(LoadAlertSettingsView& view) : view_(view) {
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
    // Kept so that build() can append the list below the menu button later; the group widget is
    // reached through the layout's parent.
    limits_ = custom;

    QVBoxLayout* muted = alert_form::addSection(*form, alerts_texts::mutedHeader, {});
    QWidget* mutedGroup = muted->parentWidget();
    mute_ = alert_form::menuButton(alerts_texts::muteWorkload, mutedGroup);
    muted->addWidget(mute_, 0, Qt::AlignLeft);
    nothingMuted_ = alert_form::secondaryText(alerts_texts::nothingMuted, mutedGroup);
    // Stays hidden until refreshMutes() has looked at the centre's mutes, which first happens in
    // build().
    nothingMuted_->hide();
    muted->addWidget(nothingMuted_);
    mutes_ = muted;

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { view_.setWorkloadSearch(text); });
    connect(&view_, &LoadAlertSettingsView::workloadSearchChanged, this, [this] {
        // Typing comes back here through setWorkloadSearch(). The comparison ends that round trip;
        // setting the same text again would also move the cursor to the end while the user edits
        // in the middle.
        if (search_->text() != view_.workloadSearch()) search_->setText(view_.workloadSearch());
    });
    connect(add_->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(add_->menu(), false); });
    connect(mute_->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(mute_->menu(), true); });
    connect(&view_, &LoadAlertSettingsView::snapshotPresenceChanged, this, &WorkloadLimitsTab::refreshMenus);
    refreshMenus();
}

WorkloadLimitsTab::~WorkloadLimitsTab() = default;

void WorkloadLimitsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model pointer doubles as the "already built" flag: later shows find it set and keep the
    // lists.
    if (limitModel_ == nullptr) build();
}

void WorkloadLimitsTab::build() {
    LoadAlertCenter& centre = view_.centre();
    limitModel_ = new WorkloadListModel(this);
    muteModel_ = new WorkloadListModel(this);

    // Every row of a list is as tall as one made for measuring.
    const auto heightOf = [](QWidget* sample) {
        // The sample has no parent, so nothing else would delete it. Its height is read first and
        // then serves for the whole list, which is why rows must not differ in height.
        const int height = sample->sizeHint().height();
        delete sample;
        return height;
    };
    QWidget* limitsGroup = limits_->parentWidget();
    limitList_ = new VisibleRowList(
        heightOf(makeLimitRow(-1, nullptr)), limitRowsShown,
        [this](const QModelIndex& index, QWidget* parent) { return makeLimitRow(index.row(), parent); },
        [this](QWidget* row, const QModelIndex& index) {
            // Rewrites only what can change while the key stays the same: the name and the two
            // values. The row's handlers keep the key they were made with, so this function must
            // not be used to turn a row over to another workload.
            const LimitRow& parts = static_cast<LimitRowWidget*>(row)->parts;
            parts.name->setText(qText(limitModel_->entry(index.row()).name));
            parts.cpu->refresh();
            parts.memory->refresh();
        },
        limitsGroup);
    limitList_->setModel(limitModel_);
    limits_->addWidget(limitList_);
    // Made while the tab is being shown: a widget added to a shown one stays hidden until shown itself.
    limitList_->show();

    QWidget* mutesGroup = mutes_->parentWidget();
    muteList_ = new VisibleRowList(
        heightOf(makeMuteRow(-1, nullptr)), muteRowsShown,
        [this](const QModelIndex& index, QWidget* parent) { return makeMuteRow(index.row(), parent); },
        [this](QWidget* row, const QModelIndex& index) {
            static_cast<MuteRowWidget*>(row)->parts.name->setText(qText(muteModel_->entry(index.row()).name));
        },
        mutesGroup);
    muteList_->setModel(muteModel_);
    mutes_->addWidget(muteList_);
    muteList_->show();

    // Connected here and not in the constructor because both refresh functions use the models,
    // which are null before build(). The two direct calls below then load what the centre already
    // holds.
    connect(&centre, &LoadAlertCenter::watchdogPolicyChanged, this, &WorkloadLimitsTab::refreshLimits);
    connect(&centre, &LoadAlertCenter::ignoredChanged, this, &WorkloadLimitsTab::refreshMutes);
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
    // Drops the items of the previous opening together with their connections, so each opening
    // lists the workloads that match the search at that moment.
    menu->clear();
    for (const LoadContributor* workload : view_.runningWorkloads()) {
        QAction* item = menu->addAction(menuText(workload->name()));
        item->setData(qText(workload->ignoreKey()));
        // Key and name are copied into the handler: `workload` points into the view's list, which
        // may be rebuilt while the menu is open.
        connect(item, &QAction::triggered, this, [this, muting, key = workload->ignoreKey(), name = workload->name()] {
            if (muting) view_.centre().ignore(key, name);
            else addLimit(key, name);
        });
    }
}

void WorkloadLimitsTab::addLimit(const std::string& key, const std::string& name) {
    LoadAlertCenter& centre = view_.centre();
    // The policy is changed as a copy and handed back whole, so the other limits and settings go
    // along unchanged. With general limits of 200 percent and 4 GB, a workload tuned to 350 and 16
    // returns to 200 and 4.
    WatchdogPolicy policy = centre.watchdogPolicy();
    // A workload that has a limit already starts again from the general limits.
    policy.limits[key] = WorkloadAlertLimit{name, policy.processCPUPercent, policy.memoryGB};
    centre.setWatchdogPolicy(std::move(policy));
}

void WorkloadLimitsTab::refreshLimits() {
    const LoadAlertCenter& centre = view_.centre();
    std::vector<WorkloadListModel::Entry> entries;
    for (std::string& key : settings_form::limitKeys(centre.watchdogPolicy())) {
        // The name must be looked up before the key is moved away on the next line. The lookup
        // isn't checked for null because the keys were just taken from the same policy.
        std::string name = limitOf(centre, key)->name;
        entries.push_back({std::move(key), std::move(name)});
    }
    limitModel_->setEntries(std::move(entries));
}

void WorkloadLimitsTab::refreshMutes() {
    std::vector<WorkloadListModel::Entry> entries;
    for (auto& [key, name] : settings_form::mutedRows(view_.centre().ignored()))
        entries.push_back({std::move(key), std::move(name)});
    nothingMuted_->setVisible(entries.empty());
    muteModel_->setEntries(std::move(entries));
}

std::vector<WorkloadLimitsTab::LimitRow> WorkloadLimitsTab::limitRows() const {
    std::vector<LimitRow> rows;
    // The list doesn't exist before the first show. Afterwards the returned parts are copies, but
    // their widget pointers last only as long as the rows do.
    if (limitList_ == nullptr) return rows;
    for (const auto& [row, widget] : limitList_->rowWidgets())
        rows.push_back(static_cast<LimitRowWidget*>(widget)->parts);
    return rows;
}

std::vector<WorkloadLimitsTab::MuteRow> WorkloadLimitsTab::muteRows() const {
    std::vector<MuteRow> rows;
    if (muteList_ == nullptr) return rows;
    for (const auto& [row, widget] : muteList_->rowWidgets())
        rows.push_back(static_cast<MuteRowWidget*>(widget)->parts);
    return rows;
}

QWidget* WorkloadLimitsTab::makeLimitRow(int row, QWidget* parent) {
    LoadAlertCenter& centre = view_.centre();
    // Row -1 is the sample that measures the height: a limit of no workload.
    const std::string key = row < 0 ? std::string() : limitModel_->entry(row).key;
    auto* widget = new LimitRowWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    auto* name = new QLabel(row < 0 ? QString() : qText(limitModel_->entry(row).name), widget);
    name->setTextFormat(Qt::PlainText);
    name->setFont(TextStyles::headline());
    auto* remove = new VorixButton(alerts_texts::remove, false, widget);
    // Captures the key, not the row number: once row 0 is removed, the old row 1 becomes row 0 and
    // a stored number would hit the wrong limit. The row itself goes when watchdogPolicyChanged
    // reaches refreshLimits().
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
                 // Looked up afresh on each call, as the limit may have changed or gone since the
                 // row was made; a missing one reads as 0.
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
                 // Writing through operator[] would bring a removed limit back with no name, so a
                 // step on a row whose limit is gone does nothing.
                 if (found == policy.limits.end()) return;
                 // Rounds before the cast, which alone would cut 249.999 down to 249 instead of
                 // giving 250.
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
    // Filled last, once every part exists; limitRows() and the list's update function reach the
    // row's label and steppers through it.
    widget->parts = {key, widget, name, remove, cpuStepper, memoryStepper};
    return widget;
}

QWidget* WorkloadLimitsTab::makeMuteRow(int row, QWidget* parent) {
    // As in makeLimitRow(), row -1 is the measuring sample and must not touch the model, which has
    // no such entry.
    const std::string key = row < 0 ? std::string() : muteModel_->entry(row).key;
    auto* widget = new MuteRowWidget(parent);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(8);
    auto* label = new QLabel(row < 0 ? QString() : qText(muteModel_->entry(row).name), widget);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::body());
    auto* unmute = new VorixButton(alerts_texts::unmute, false, widget);
    // Only tells the centre; the row leaves the list when ignoredChanged runs refreshMutes(),
    // which also brings back the "nothing muted" text after the last one.
    connect(unmute, &VorixButton::clicked, this, [this, key] { view_.centre().unignore(key); });
    line->addWidget(label, 1);
    line->addWidget(unmute);
    widget->parts = {key, widget, label, unmute};
    return widget;
}

} // namespace pv
