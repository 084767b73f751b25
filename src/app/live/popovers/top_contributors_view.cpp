/*
 * Lists the leading processes for one metric as clickable rows, in a popover whose height follows
 * its content. refresh runs once from the constructor and again on each snapshotChanged: it
 * fetches the processes, grows or shrinks rows_ to match, refills the rows through setProcess and
 * then resizes the popover. A click hands the row's current identity to select, which sets the
 * model's selection and closes the popover. Names and subtitles are shortened only on screen; the
 * row's accessors return them in full.
 */
#include "live/popovers/top_contributors_view.hpp"

#include "live/popovers/popover_parts.hpp"
#include "theme/focus_ring.hpp"
#include "theme/process_icon.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#ifndef Q_MOC_RUN
#include "live/top_contributors.hpp"
#endif

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pv {
namespace {

// Works on a copy of the widget's palette and changes only the text colour role, so its other
// colours stay as they were.
void tint(QWidget* widget, const tw::TWColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color.toQColor());
    widget->setPalette(palette);
}

TextLine* wrappingText(const QString& text, const QFont& font, const tw::TWColor& color, QWidget* parent) {
    auto* line = new TextLine(font, color, false, parent);
    line->display(text);
    return line;
}

// A one-line label shows as much of its text as fits and ends with an ellipsis.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The new text is shortened at once, since a change of text alone need not cause a resize. The
    // label's own tooltip is cleared so that the row's hint is the one shown.
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip({});
        elide();
    }
    const QString& fullText() const { return full_; }
    // A plain label would not shrink below the text it holds. A minimum width of zero lets the
    // layout squeeze it, which is what makes shortening possible.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The wish is measured on the full text, not the shortened one. If a 200 pixel name has been
    // cut to 90, the label still asks for 200 and can grow back when room appears.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(full_), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // setText makes the layout ask for the size hints again, but their widths do not depend on the
    // shortened text, so eliding during a resize does not feed back into another resize.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }
    QString full_;
};

} // namespace

ContributorRow::ContributorRow(const LiveProcess& process, QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rows are reached with the Tab key; a mouse click does not move the focus to them.
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    icon_ = new ProcessIcon(process, this);
    icon_->setFixedSize(ProcessIcon::side, ProcessIcon::side);
    row->addWidget(icon_);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new ElidedLabel(this);
    name->setFont(TextStyles::theme(QFont::Medium));
    // name_ and subtitle_ are declared as plain QLabel pointers because ElidedLabel exists only in
    // this file. The casts in setProcess, name and subtitle hold as long as both are created here
    // as ElidedLabel.
    name_ = name;
    auto* subtitle = new ElidedLabel(this);
    subtitle->setFont(TextStyles::caption());
    tint(subtitle, PulseTheme::secondaryInk);
    subtitle_ = subtitle;
    column->addWidget(name_);
    column->addWidget(subtitle_);
    row->addLayout(column, 1);
    row->addSpacing(12);
    value_ = singleLine(QString(), TextStyles::theme(), PulseTheme::mintInk, this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value_);
    // The row is one target: its parts neither take the pointer nor speak on their own.
    for (QWidget* part : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(name_), static_cast<QWidget*>(subtitle_),
                          static_cast<QWidget*>(value_)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ContributorRow::setProcess(const LiveProcess& process, const QString& subtitle, ToolbarMetric metric) {
    // A row belongs to a place in the ranking, not to a process, so its identity is replaced on
    // each pass together with its texts.
    identity_ = process.id();
    icon_->setProcess(process);
    static_cast<ElidedLabel*>(name_)->setFullText(QString::fromStdString(TopContributors::name(process)));
    static_cast<ElidedLabel*>(subtitle_)->setFullText(subtitle);
    value_->setText(QString::fromStdString(TopContributors::value(metric, process)));
    const QString hint = QString::fromStdString(TopContributors::selectHint(process));
    setToolTip(hint);
    setAccessibleDescription(hint);
    // This comes after the texts are set, because name() and value() read them back from the
    // labels. The result reads as name, subtitle and value joined by commas.
    setAccessibleName(name() + QStringLiteral(", ") + subtitle + QStringLiteral(", ") + value());
}

QString ContributorRow::name() const {
    return static_cast<const ElidedLabel*>(name_)->fullText();
}

QString ContributorRow::subtitle() const {
    return static_cast<const ElidedLabel*>(subtitle_)->fullText();
}

QString ContributorRow::value() const {
    return value_->text();
}

void ContributorRow::paintEvent(QPaintEvent*) {
    // A plain button: nothing behind its content, a faint press and the keyboard focus ring.
    QPainter painter(this);
    if (isDown()) painter.fillRect(rect(), PulseTheme::mintInk.opacity(0.1).toQColor());
    if (hasFocus()) focus_ring::paint(painter, QRectF(rect()), 4);
}

TopContributorsView::TopContributorsView(ToolbarMetric metric, LiveViewModel& live, QWidget* parent)
    : LivePopover(QSize(fixedWidth, 1), parent), metric_(metric), live_(live) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    heading_ = singleLine(qText(TopContributors::heading(metric_)), TextStyles::headline(), PulseTheme::ink, this);
    done_ = new VorixButton(qText(TopContributors::done), false, this);
    column->addLayout(popoverHeader(heading_, done_, qText(TopContributors::done), this));

    empty_ = wrappingText(qText(TopContributors::emptyText(metric_)), TextStyles::theme(), PulseTheme::secondaryInk, this);
    column->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(spacing);
    column->addLayout(rowsLayout_);
    note_ = wrappingText(qText(TopContributors::note(metric_)), TextStyles::caption(), PulseTheme::secondaryInk, this);
    column->addWidget(note_);

    // The connection ends with this view, but live_ is a plain reference, so the model has to
    // outlive the popover.
    connect(&live_, &LiveViewModel::snapshotChanged, this, &TopContributorsView::refresh);
    refresh();
}

QString TopContributorsView::heading() const {
    return heading_->text();
}

QString TopContributorsView::emptyText() const {
    // isHidden reports the line's own state, so the text is returned even before the popover is on
    // screen.
    return empty_->isHidden() ? QString() : empty_->text();
}

QString TopContributorsView::note() const {
    return note_->text();
}

void TopContributorsView::refresh() {
    const std::vector<LiveProcess> processes = live_.topContributors(metric_, TopContributors::limit);
    // Rows are kept and refilled in place, so a pass under the pointer does not rebuild the list.
    while (rows_.size() > processes.size()) {
        // Deleting a row also removes it from rowsLayout_ and ends its click connection. With 8
        // rows and 5 processes, the last three go.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < processes.size()) {
        // rows_.size() is the index of the first process still without a row. The constructor uses
        // that process only for the icon; the loop below fills in the rest.
        auto* row = new ContributorRow(processes[rows_.size()], this);
        // The identity is read at the moment of the click, so a row refilled since its creation
        // selects the process it now shows.
        connect(row, &QAbstractButton::clicked, this, [this, row] { select(row->identity()); });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    for (std::size_t i = 0; i < processes.size(); ++i)
        rows_[i]->setProcess(processes[i], live_.processSubtitle(processes[i]), metric_);
    empty_->setVisible(processes.empty());
    // The width is fixed; the height is what the rows and the wrapped texts need at that width.
    if (QLayout* column = layout()) {
        // Rows may just have been added or removed and the empty text switched, so the layout is
        // brought up to date before it is measured.
        column->activate();
        setFixedSize(fixedWidth, column->hasHeightForWidth() ? column->totalHeightForWidth(fixedWidth)
                                                             : column->totalSizeHint().height());
    }
}

void TopContributorsView::select(const ProcessIdentity& identity) {
    live_.setSelection({identity});
    // Closing comes last because WA_DeleteOnClose then disposes of this view.
    close();
}

} // namespace pv
