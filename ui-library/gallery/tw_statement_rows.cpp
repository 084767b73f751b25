/*
 * Lays out statement rows by hand and stacks them in a column between thin rules. A row compares
 * the width it is offered with the width it would need on one line and picks the wide or compact
 * layout from that. One function, place, computes the text rectangles and the height for a given
 * width; heightForWidth reports that height to the parent's layout and resizeEvent applies the
 * rectangles, so measuring and placing agree.
 */
#include "gallery/tw_statement_rows.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_rule.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"

#include <QFontMetricsF>
#include <QStringList>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

namespace {

constexpr int wideMinimum = 620;
constexpr int compactSpacing = 6;
constexpr int statusGap = 12;

} // namespace

// A body 300 wide with a status needs 200 + 24 + 300 + 24 + 120 = 668; without a status the sum is
// 524 and the minimum of 620 wins.
double wideStatementWidth(double bodyIdealWidth, bool hasStatus) {
    const double columns = TWStatementRowView::titleColumn + TWStatementRowView::columnSpacing + bodyIdealWidth +
                           (hasStatus ? TWStatementRowView::columnSpacing + TWStatementRowView::statusColumn : 0);
    return std::max<double>(wideMinimum, columns);
}

TWStatementLayout chooseStatementLayout(double bodyIdealWidth, bool hasStatus, double offered) {
    return wideStatementWidth(bodyIdealWidth, hasStatus) <= offered ? TWStatementLayout::wide : TWStatementLayout::compact;
}

TWStatementRowView::TWStatementRowView(TWStatementRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    title_ = new TWText(row_.title, TWTextStyle(TWFace::display, 22).withWeight(QFont::DemiBold).withTracking(-0.55),
                        this);
    body_ = new TWText(row_.body, TWTextStyle(TWFace::text, 18).muted().withLineSpacing(3),
                       this);
    // The row is exposed as one element, so its name has to carry the texts of its labels.
    QStringList spoken{row_.title, row_.body};
    if (row_.status) {
        const bool on = row_.on;
        status_ = new TWLabel(*row_.status, TWTextStyle(TWFace::display, 13).withWeight(QFont::DemiBold).withColor([on](const TWPalette& p) {
                                  return on ? p.brand : p.mutedForeground.opacity(p.mutedForeground.alpha * 0.8);
                              }),
                              this);
        spoken << *row_.status;
    }
    rule_ = new TWRule(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    twAccessibleElement(this, spoken.join(QStringLiteral(", ")), QAccessible::StaticText);
}

TWStatementLayout TWStatementRowView::layoutFor(int width) const {
    return chooseStatementLayout(body_->sizeHint().width(), status_ != nullptr, width);
}

TWStatementRowView::Placement TWStatementRowView::place(int width) const {
    Placement p;
    // Every text of a line hangs from one first baseline.
    const auto hang = [](double baseline, double ownBaseline) { return static_cast<int>(std::lround(baseline - ownBaseline)); };
    if (layoutFor(width) == TWStatementLayout::wide) {
        const int bodyLeft = titleColumn + columnSpacing;
        // At width 700 with a status the text gets 700 - 224 - 144 = 332; the clamp keeps it
        // positive.
        const int bodyWidth = std::max(1, width - bodyLeft - (status_ ? columnSpacing + statusColumn : 0));
        const double tb = title_->firstBaseline(titleColumn), bb = body_->firstBaseline(bodyWidth);
        // The lowest first baseline wins and the other texts are pushed down to it: with baselines
        // 20 and 17, the second text moves 3 down.
        double baseline = std::max(tb, bb);
        double sb = 0;
        if (status_) {
            sb = QFontMetricsF(status_->currentFont()).ascent();
            baseline = std::max(baseline, sb);
        }
        p.title = QRect(0, padding + hang(baseline, tb), titleColumn, title_->heightForWidth(titleColumn));
        p.body = QRect(bodyLeft, padding + hang(baseline, bb), bodyWidth, body_->heightForWidth(bodyWidth));
        // QRect::bottom() is the last pixel line inside the rectangle, so 1 is added to get the
        // edge below it.
        int bottom = std::max(p.title.bottom(), p.body.bottom()) + 1;
        if (status_) {
            p.status = QRect(width - statusColumn, padding + hang(baseline, sb), statusColumn, status_->sizeHint().height());
            bottom = std::max(bottom, p.status.bottom() + 1);
        }
        p.height = bottom + padding;
        return p;
    }
    // The status keeps its natural width, at most the whole row, and the title wraps in what is
    // left: at width 320 with a status 80 wide, 320 - 80 - 12 = 228.
    const int statusWidth = status_ ? std::min(status_->sizeHint().width(), width) : 0;
    const int titleRoom = std::max(1, width - (status_ ? statusWidth + statusGap : 0));
    const int titleWidth = std::min(title_->sizeHint().width(), titleRoom);
    const double tb = title_->firstBaseline(titleWidth);
    double baseline = tb;
    double sb = 0;
    if (status_) {
        sb = QFontMetricsF(status_->currentFont()).ascent();
        baseline = std::max(baseline, sb);
    }
    p.title = QRect(0, padding + hang(baseline, tb), titleWidth, title_->heightForWidth(titleWidth));
    int lineBottom = p.title.bottom() + 1;
    if (status_) {
        p.status = QRect(width - statusWidth, padding + hang(baseline, sb), statusWidth, status_->sizeHint().height());
        lineBottom = std::max(lineBottom, p.status.bottom() + 1);
    }
    const int bodyWidth = std::max(1, width);
    p.body = QRect(0, lineBottom + compactSpacing, bodyWidth, body_->heightForWidth(bodyWidth));
    p.height = p.body.bottom() + 1 + padding;
    return p;
}

int TWStatementRowView::heightForWidth(int width) const { return place(width).height; }

QSize TWStatementRowView::sizeHint() const {
    // Rounded up, because a hint below the ideal width would make layoutFor choose compact.
    const int w = static_cast<int>(std::ceil(wideStatementWidth(body_->sizeHint().width(), status_ != nullptr)));
    return {w, heightForWidth(w)};
}

// Lets a parent layout shrink the row below its ideal width, which is what makes the compact
// layout reachable.
QSize TWStatementRowView::minimumSizeHint() const { return {0, 0}; }

void TWStatementRowView::resizeEvent(QResizeEvent*) {
    const Placement p = place(width());
    title_->setGeometry(p.title);
    body_->setGeometry(p.body);
    if (status_) {
        status_->setGeometry(p.status);
        status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The rule takes the last pixel line of the bottom padding, so it adds nothing to the height.
    rule_->setGeometry(0, height() - 1, width(), 1);
    rule_->raise();
}

TWStatementRows::TWStatementRows(std::vector<TWStatementRow> rows, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Each row brings only its lower rule, so this one closes the list at the top.
    column->addWidget(new TWRule(this));
    for (auto& row : rows) {
        auto* view = new TWStatementRowView(std::move(row), this);
        column->addWidget(view);
        views_.push_back(view);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tw
