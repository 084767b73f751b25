/*
 * Draws the status bar of a live page from one FooterStatus value that is computed anew on each
 * announced change of the model. The constructor builds the rows once, and refresh() then compares
 * the new status with the last one and touches the widgets only when they differ. The outcome
 * lines are the one part whose widgets come and go, and showOutcomes() handles them. The popover
 * has its own path: followPopover() feeds it on every refresh, even when the bar itself has
 * nothing new to show.
 */
#include "live/footer/live_footer.hpp"

#include "kit/tw_symbols.hpp"
#include "live/popovers/popover_parts.hpp"
#include "live/popovers/resource_evidence_view.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/live_page_look.hpp"
#include "widgets/scroll_stop.hpp"
#include "widgets/text_line.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

namespace {

// The label starts empty; refresh() fills it, except for the coverage label, whose text is set
// once in the constructor.
TextLine* caption(QWidget* parent) {
    return singleLine(QString(), TextStyles::caption(), PulseTheme::secondaryInk, parent);
}

// The live-or-paused dot.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setPaused(bool paused) {
        // Returning early saves a repaint, since refresh() calls this whenever any part of the
        // status changed, not just the pause.
        if (paused == paused_) return;
        paused_ = paused;
        update();
    }
    QColor color() const { return (paused_ ? LiveFooter::pausedDot : PulseTheme::mintInk).toQColor(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool paused_ = false;
};

} // namespace

// `live` is kept as a reference and must outlive the footer. The last step is a refresh(), so the
// bar is filled before it is first shown.
LiveFooter::LiveFooter(LiveViewModel& live, LivePage page, QWidget* parent)
    : QWidget(parent), live_(live), page_(page) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    // The export's notice.
    noticeRow_ = new QWidget(this);
    auto* noticeLine = new QHBoxLayout(noticeRow_);
    noticeLine->setContentsMargins(0, 0, 0, 0);
    notice_ = caption(noticeRow_);
    dismiss_ = new QToolButton(noticeRow_);
    dismiss_->setText(qText(FooterStatus::dismiss));
    dismiss_->setAccessibleName(qText(FooterStatus::dismissLabel));
    dismiss_->setAutoRaise(true);
    dismiss_->setFont(TextStyles::caption());
    dismiss_->setStyleSheet(QStringLiteral("QToolButton { color: %1; }")
                                .arg(PulseTheme::mintInk.toQColor().name()) +
                            live_look::ringedToolButton(0, 0));
    dismiss_->setCursor(Qt::PointingHandCursor);
    noticeLine->addWidget(notice_, 0, Qt::AlignVCenter);
    noticeLine->addWidget(dismiss_, 0, Qt::AlignVCenter);
    noticeLine->addStretch(1);
    column->addWidget(noticeRow_);
    // The click only clears the notice in the model. The row is hidden by refresh(), once the
    // status it reads no longer has a notice.
    connect(dismiss_, &QToolButton::clicked, this, [this] { live_.setExportNotice(std::nullopt); });

    // The last stop's outcomes, collapsed until the user opens them.
    auto* lines = new QWidget;
    outcomeLines_ = new QVBoxLayout(lines);
    outcomeLines_->setContentsMargins(14, 0, 0, 0);
    outcomeLines_->setSpacing(2);
    outcomes_ = new QScrollArea;
    outcomes_->setFrameShape(QFrame::NoFrame);
    outcomes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outcomes_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area keeps the content as wide as its viewport, so long lines wrap; with the
    // horizontal bar switched off, a wider content would be cut.
    outcomes_->setWidgetResizable(true);
    // The outcomes are read, not pressed.
    stopWhileScrolling(outcomes_);
    // setWidget() takes ownership of the content and switches its background filling on, so the
    // content's setAutoFillBackground(false) below has to come after this call.
    outcomes_->setWidget(lines);
    outcomes_->viewport()->setAutoFillBackground(false);
    lines->setAutoFillBackground(false);
    lastAction_ = new DisclosureGroup(QString(), outcomes_, this);
    lastAction_->layout()->setSpacing(2);
    QToolButton* toggle = lastAction_->toggle();
    toggle->setFont(TextStyles::caption());
    toggle->setStyleSheet(QStringLiteral("QToolButton { color: %1; }")
                              .arg(PulseTheme::secondaryInk.toQColor().name()) +
                          live_look::ringedToolButton(0, 0));
    toggle->setIconSize(QSize(8, 8));
    column->addWidget(lastAction_);

    // Live or paused, rows shown, sockets.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    dot_ = new StatusDot(this);
    state_ = caption(this);
    shown_ = caption(this);
    sockets_ = caption(this);
    coverage_ = caption(this);
    // This text stays the same; refresh() changes only the label's visibility and tooltip.
    coverage_->display(FooterStatus::partialCoverage);
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    statusRow->addWidget(state_, 0, Qt::AlignVCenter);
    statusRow->addWidget(shown_, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    statusRow->addWidget(sockets_, 0, Qt::AlignVCenter);
    statusRow->addWidget(coverage_, 0, Qt::AlignVCenter);
    column->addLayout(statusRow);

    // The monitor's own cost and "Memory & thermals".
    auto* overheadRow = new QHBoxLayout;
    overhead_ = caption(this);
    overhead_->setToolTip(qText(FooterStatus::overheadHelp));
    resources_ = new VorixButton(qText(FooterStatus::resourceEvidence), false, this);
    resources_->setIcon(tw::TWSymbols::icon(qText(FooterStatus::resourceEvidenceSymbol), PulseTheme::mintInk.toQColor()));
    overheadRow->addWidget(overhead_, 0, Qt::AlignVCenter);
    overheadRow->addStretch(1);
    overheadRow->addWidget(resources_, 0, Qt::AlignVCenter);
    column->addLayout(overheadRow);
    connect(resources_, &QAbstractButton::clicked, this, &LiveFooter::openResourceEvidence);

    // Everything the bar shows is read again on each change the model announces.
    for (const auto changed :
         {&LiveViewModel::snapshotChanged, &LiveViewModel::outcomesChanged, &LiveViewModel::exportNoticeChanged,
          &LiveViewModel::searchChanged, &LiveViewModel::sortOrderChanged, &LiveViewModel::includeSystemChanged,
          &LiveViewModel::agentSignalsChanged, &LiveViewModel::absentAgentProcessesChanged,
          &LiveViewModel::codexSessionLinksChanged, &LiveViewModel::sharedCodexSignalsChanged})
        connect(&live_, changed, this, &LiveFooter::refresh);
    connect(&live_, &LiveViewModel::pausedChanged, this, &LiveFooter::refresh);
    refresh();
}

void LiveFooter::refresh() {
    const auto shown = static_cast<std::int64_t>(live_.rows(page_).size());
    FooterStatus status = FooterStatus::of(live_.state(), shown, live_.observerSummary().toStdString());
    // Stands before the early return because the evidence can change while the footer's own status
    // stays equal.
    followPopover();
    // refreshed_ lets the first pass through even when the computed status equals the
    // default-constructed status_; without it the labels could stay unfilled.
    if (refreshed_ && status == status_) return;
    // Has to be read before status_ is overwritten, as it tells a group that has just appeared
    // from one that was already there. A group the user has opened therefore stays open when newer
    // outcomes replace the old ones.
    const bool hadOutcomes = status_.lastAction.has_value();
    status_ = std::move(status);
    refreshed_ = true;

    noticeRow_->setVisible(status_.notice.has_value());
    if (status_.notice) notice_->display(*status_.notice);

    lastAction_->setVisible(status_.lastAction.has_value());
    if (status_.lastAction) {
        lastAction_->setTitle(qText(*status_.lastAction));
        // The group appears collapsed.
        if (!hadOutcomes) lastAction_->setExpanded(false);
        showOutcomes(status_.outcomeLines);
    }

    // The member is a plain QWidget pointer because StatusDot is local to this source file. The
    // cast holds as long as the constructor puts a StatusDot there.
    static_cast<StatusDot*>(dot_)->setPaused(status_.isPaused);
    state_->display(status_.state);
    shown_->display(status_.shown);
    // An absent value goes in as an empty text together with false, so no older text is left in
    // the label.
    sockets_->display(status_.sockets.value_or(std::string()), status_.sockets.has_value());
    coverage_->setVisible(status_.coverageHelp.has_value());
    if (status_.coverageHelp) coverage_->setToolTip(QString::fromStdString(*status_.coverageHelp));
    overhead_->display(status_.overhead);
}

// Makes the layout hold exactly one label per line: surplus labels are removed from the end,
// existing ones are reused by position and missing ones are appended. Going from five lines to
// three removes positions 4 and 3 and rewrites 0 to 2. The area's height is then fitted to the
// result.
void LiveFooter::showOutcomes(const std::vector<std::string>& lines) {
    // Lines keep their labels while the count stays; only changed texts are set.
    while (outcomeLines_->count() > static_cast<int>(lines.size())) {
        // takeAt() hands over only the layout item. The label is still a child of the content
        // widget and would stay on screen if it were not deleted as well.
        QLayoutItem* item = outcomeLines_->takeAt(outcomeLines_->count() - 1);
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromStdString(lines[i]);
        if (static_cast<int>(i) < outcomeLines_->count()) {
            // The cast relies on this layout holding nothing but the TextLine labels added below.
            static_cast<TextLine*>(outcomeLines_->itemAt(static_cast<int>(i))->widget())->display(line);
            continue;
        }
        auto* label = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk, false, outcomes_->widget());
        label->display(line);
        outcomeLines_->addWidget(label);
    }
    // The lines' height at the footer's width (the area may be folded away, with no width of its own yet);
    // measured at their narrowest they would break into as many lines as they have characters.
    QWidget* content = outcomes_->widget();
    content->adjustSize();
    // The footer's width stands in for the area's, and the lower bound of 1 covers a footer that
    // has not been laid out and has no width.
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(std::max(1, width()))
                                                    : content->sizeHint().height();
    // The height is fixed anew on each call, so the area shrinks as well as grows. With the
    // maximum of 100, lines needing 45 pixels get 45, while lines needing 140 get 100 and a scroll
    // bar.
    outcomes_->setFixedHeight(std::min(needed, outcomesMaximumHeight));
}

ResourceEvidenceView* LiveFooter::resourceEvidence() const {
    return popover_;
}

bool LiveFooter::showingResourceEvidence() const {
    return popover_ != nullptr;
}

// At most one popover is open at a time; a second press while it is open does nothing.
void LiveFooter::openResourceEvidence() {
    if (popover_) return;
    popover_ = new ResourceEvidenceView(this);
    popover_->setAttribute(Qt::WA_DeleteOnClose);
    // Closing clears the flag at once; the popover itself goes a moment later.
    connect(popover_, &LivePopover::closed, this, [this] { popover_ = nullptr; });
    // Filled before it pops up, so it opens with the current evidence and does not wait for the
    // next change of the model.
    followPopover();
    popover_->popUp(resources_);
}

void LiveFooter::followPopover() {
    // popover_ is a QPointer, so this test also holds when the popover was destroyed without its
    // `closed` signal having been received.
    if (!popover_) return;
    const auto& snapshot = live_.state().snapshot;
    // Without a snapshot a null pointer is passed. Otherwise the pointer leads into the model's
    // own state and is handed over for this call.
    popover_->showEvidence(ResourceEvidence::of(snapshot ? &*snapshot : nullptr, live_.paused()));
}

} // namespace pv
