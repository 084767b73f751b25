/*
 * Keeps a pool of row widgets in step with the newest snapshot. Each call to display rewrites the
 * status line, replaces the list of shown workloads and reuses the existing rows by position,
 * making new ones only when the list outgrows the pool and hiding the surplus when it shrinks. The
 * pool and the list share their indexes: row i stands for workload i, and a click on its button
 * looks the workload up there.
 */
#include "investigations/fan_live_block.hpp"

#include "common/date_text.hpp"
#include "diagnosis/report_look.hpp"
#include "investigations/fan_page_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/live_page_look.hpp"
#include "widgets/text_line.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

FanLiveBlock::FanLiveBlock(Inspect inspect, QWidget* parent)
    : QWidget(parent), inspect_(std::move(inspect)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    report_look::line(layout, FanPageTexts::liveTitle, TextStyles::headline(), PulseTheme::ink);
    status_ = report_look::line(layout, {}, TextStyles::callout(), PulseTheme::secondaryInk);
    // The rows' column is its own widget, so the caption stays last whatever number of rows shows.
    QBoxLayout* rowsLayout = nullptr;
    rowsBox_ = report_look::column(rowsLayout, 8, this);
    layout->addWidget(rowsBox_);
    report_look::line(layout, FanPageTexts::liveCaption, TextStyles::caption(), PulseTheme::secondaryInk);
    // Hidden, the column takes no place in the layout; an empty but visible one would still add a
    // second 8 px gap above the caption.
    rowsBox_->hide();
}

FanLiveBlock::Row FanLiveBlock::makeRow(std::size_t index) {
    Row row;
    row.widget = new QWidget(rowsBox_);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    QBoxLayout* texts = nullptr;
    QWidget* textColumn = report_look::column(texts, 3, row.widget);
    row.name = report_look::line(texts, {}, TextStyles::body(), PulseTheme::ink);
    // At most two lines of name.
    row.name->setMaximumHeight(2 * QFontMetrics(row.name->font()).lineSpacing());
    row.detail = report_look::line(texts, {}, TextStyles::caption(), PulseTheme::secondaryInk);
    line->addWidget(textColumn, 1);
    line->addSpacing(12);
    row.load = new FixedDigitsLabel({}, TextStyles::body(), PulseTheme::ink, Qt::AlignTrailing, row.widget);
    line->addWidget(row.load, 0, Qt::AlignVCenter);
    if (inspect_) {
        row.inspect = new QToolButton(row.widget);
        row.inspect->setText(qText(FanPageTexts::inspect));
        row.inspect->setFont(TextStyles::body());
        row.inspect->setCursor(Qt::PointingHandCursor);
        row.inspect->setStyleSheet(QStringLiteral("QToolButton { color: %1; }")
                                       .arg(PulseTheme::mintInk.toQColor().name()) +
                                   live_look::ringedToolButton(0, 2));
        line->addWidget(row.inspect, 0, Qt::AlignVCenter);
        // The button keeps its position, not a workload, because rows are reused: a click hands
        // over what the list holds at that index at that moment. The bounds test covers a row
        // beyond the current list.
        connect(row.inspect, &QToolButton::clicked, this, [this, index] {
            if (index < shown_.size() && inspect_) inspect_(shown_[index].contributor);
        });
    }
    rowsBox_->layout()->addWidget(row.widget);
    return row;
}

void FanLiveBlock::display(const LiveSnapshot& snapshot) {
    status_->display(FanPageTexts::statusLine(snapshot, date_text::currentTimeLocale()));
    shown_ = FanLiveRows::rows(snapshot);
    // Rows are added but never removed. With three workloads and then one, the pool stays at
    // three, and rows 1 and 2 are hidden until a later snapshot needs them.
    while (rows_.size() < shown_.size())
        rows_.push_back(makeRow(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool used = i < shown_.size();
        if (used) {
            rows_[i].name->display(shown_[i].name);
            rows_[i].detail->display(shown_[i].detail);
            rows_[i].load->setText(qText(shown_[i].load));
        }
        if (rows_[i].widget->isHidden() == used) rows_[i].widget->setHidden(!used);
    }
    rowsBox_->setHidden(shown_.empty());
}

std::vector<FanLiveBlock::Row> FanLiveBlock::rows() const {
    // Relies on display having made the pool at least as long as the list; before the first
    // snapshot both are empty.
    return {rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(shown_.size())};
}

} // namespace pv
