/*
 * Shows the centre's recent alerts as a scrolling column of rows and keeps no copy of the alerts
 * beyond each row's id and widgets. The centre owns the list: the clear button hands it an empty
 * one, and recentChanged then brings refresh() round to redraw. refresh() compares ids first and
 * rebuilds the rows only when they differ.
 */
#include "alerts/recent_alerts_tab.hpp"

#include "alerts/alert_form.hpp"
#include "alerts/alerts_texts.hpp"
#include "alerts/load_alert_center.hpp"
#include "alerts/load_alert_settings_view.hpp"
#include "common/date_text.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pv {

RecentAlertsTab::RecentAlertsTab(LoadAlertSettingsView& view) : view_(view) {
    LoadAlertCenter& centre = view_.centre();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* form = nullptr;
    outer->addWidget(alert_form::scrollingForm(this, form));
    QVBoxLayout* section = alert_form::addSection(*form, {}, {});
    QWidget* group = section->parentWidget();
    section->addWidget(alert_form::secondaryText(alerts_texts::recentNote, group));
    empty_ = new QLabel(alerts_texts::noRecent, group);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    empty_->setFont(TextStyles::body());
    section->addWidget(empty_);
    auto* list = new QWidget(group);
    list_ = new QVBoxLayout(list);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(4);
    section->addWidget(list);
    clear_ = new VorixButton(alerts_texts::clearRecent, false, group);
    connect(clear_, &VorixButton::clicked, this, [&centre] { centre.setRecent({}); });
    section->addWidget(clear_, 0, Qt::AlignLeft);

    connect(&centre, &LoadAlertCenter::recentChanged, this, &RecentAlertsTab::refresh);
    // The signal reports only later changes, so alerts raised before this tab existed need this
    // first call.
    refresh();
}

void RecentAlertsTab::refresh() {
    LoadAlertCenter& centre = view_.centre();
    const std::vector<RecentAlert>& recent = centre.recent();
    empty_->setVisible(recent.empty());
    clear_->setEnabled(!recent.empty());
    // Ids are compared place by place, and `same` is tested before the index, so lists of unequal
    // length never reach the loop. With rows a, b and a new list c, a, b the sizes 3 and 2 differ
    // and all rows are made again.
    bool same = recent.size() == rows_.size();
    for (std::size_t i = 0; same && i < recent.size(); ++i)
        same = recent[i].id == rows_[i].id;
    if (same) return;
    for (const Row& row : rows_) {
        // deleteLater() keeps a row alive until control is back in the event loop, so a rebuild
        // reached from a row's own button doesn't destroy the sender during its click. Hiding it
        // takes it out of sight meanwhile, beside the new rows.
        row.widget->hide();
        row.widget->deleteLater();
    }
    rows_.clear();
    QWidget* box = list_->parentWidget();
    const std::string locale = date_text::currentTimeLocale();
    for (const RecentAlert& alert : recent) {
        auto* widget = new QWidget(box);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* title = new QLabel(QString::fromStdString(alert.title), widget);
        title->setTextFormat(Qt::PlainText);
        title->setFont(TextStyles::headline());
        auto* time = alert_form::secondaryText(
            QString::fromStdString(date_text::format(alert.date, date_text::Style::none, date_text::Style::shortStyle,
                                                     locale)),
            widget);
        time->setWordWrap(false);
        line->addWidget(title, 1);
        line->addWidget(time);
        column->addLayout(line);
        auto* body = new QLabel(QString::fromStdString(alert.body), widget);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setFont(TextStyles::body());
        column->addWidget(body);
        auto* open = new VorixButton(settings_form::investigatesHeat(alert.kind) ? alerts_texts::investigateHeat
                                                                                 : alerts_texts::inspectReadings,
                                     false, widget);
        // Kind and identity are copied because `alert` refers into the centre's list, which may
        // have been replaced by the time of the click.
        connect(open, &VorixButton::clicked, this, [&centre, kind = alert.kind, identity = alert.identity] {
            centre.showApp(kind, identity);
        });
        column->addWidget(open, 0, Qt::AlignLeft);
        list_->addWidget(widget);
        rows_.push_back({alert.id, widget, title, time, body, open});
    }
}

} // namespace pv
