/*
 * Assembles one live page from top to bottom: heading with toolbar, metric tiles, the chart on the
 * memory page, the controls row, the work area and the footer. Toolbar clicks go to the model or
 * leave as signals of the page, and the model's change signals bring the result back through the
 * show functions. The work area shows a progress view until there is a snapshot, then the table
 * with the inspector beside it. showInspected opens or closes the inspector pane and emits
 * inspectedChanged, on which the inspector view asks inspected() for the process. The widgets must
 * exist before the first show call, because those functions use them without null checks.
 */
#include "live/page/live_workloads_view.hpp"

#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_section_header.hpp"
#include "kit/tw_symbols.hpp"
#include "live/footer/live_footer.hpp"
#include "live/inspector/process_inspector_view.hpp"
#include "live/live_page_frame.hpp"
#include "live/live_page_texts.hpp"
#include "live/metrics/memory_chart_view.hpp"
#include "live/metrics/metric_strip.hpp"
#include "live/page/live_controls_row.hpp"
#include "live/popovers/live_popover.hpp"
#include "live/popovers/process_stop_history_view.hpp"
#include "live/popovers/top_contributors_view.hpp"
#include "live/popovers/workload_help_view.hpp"
#include "live/review/stop_review_presenter.hpp"
#include "live/table/process_table_pane.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_artwork.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/fitting_row.hpp"
#include "widgets/help_overlay.hpp"
#include "widgets/live_page_look.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>

namespace pv {

namespace {

constexpr int headingSpacing = 6;
constexpr int headerColumnSpacing = 12;
constexpr int toolbarSpacing = 8;
constexpr int chartInset = 16;
constexpr int footerSpacing = 5;

// The heading's width when nothing wraps: the side-by-side arrangement is chosen only when all of it fits.
class Heading : public QWidget {
public:
    Heading(const QString& title, const QString& lede, int topic, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* text = new QVBoxLayout;
        text->setSpacing(headingSpacing);
        title_ = new tw::TWSectionHeader(std::nullopt, title, std::nullopt, std::nullopt, Qt::AlignLeading, 30, this);
        title_->setAccessibleName(title);
        text->addWidget(title_);
        lede_ = new QLabel(lede, this);
        lede_->setWordWrap(true);
        lede_->setFont(TextStyles::theme());
        live_look::tint(lede_, PulseTheme::secondaryInk);
        text->addWidget(lede_);
        row->addLayout(text);
        auto* doodle = new VorixArtwork(false, topic, this);
        doodle->setFixedSize(LiveWorkloadsView::doodleSize, LiveWorkloadsView::doodleSize);
        row->addWidget(doodle, 0, Qt::AlignTop);
        // Pushes the toolbar to the trailing edge when it sits beside the heading.
        row->addStretch(1);
    }

    // A word-wrapped label suggests a width narrower than its text on one line, so the width is
    // worked out here. With text 400 wide and the row's spacing of 8, the hint is 408 plus the
    // doodle.
    QSize sizeHint() const override {
        return {textWidth() + layout()->spacing() + LiveWorkloadsView::doodleSize, QWidget::sizeHint().height()};
    }
    // The lede is left out of the minimum width, so the heading can become narrower than the
    // lede's single line, which then wraps; the title sets the limit.
    QSize minimumSizeHint() const override {
        return {title_->minimumSizeHint().width() + layout()->spacing() + LiveWorkloadsView::doodleSize,
                QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The lede keeps to one line while there is room, and wraps only in a narrower heading.
        const int room = width() - layout()->spacing() - LiveWorkloadsView::doodleSize;
        // With a text width of 500, a room of 700 gives a minimum of 500 and one line, while a
        // room of 300 gives 300 and a wrapped lede. The outer max keeps a negative room, in a
        // heading narrower than the doodle, from reaching setMinimumWidth.
        lede_->setMinimumWidth(std::max(0, std::min(textWidth(), room)));
        QWidget::resizeEvent(event);
    }

private:
    int textWidth() const {
        // The wider of title and lede decides. The lede is measured as one line from its current
        // font, with two pixels of slack so that rounding does not push the last word onto a
        // second line.
        return std::max(title_->sizeHint().width(), lede_->fontMetrics().horizontalAdvance(lede_->text()) + 2);
    }

    tw::TWSectionHeader* title_ = nullptr;
    QLabel* lede_ = nullptr;
};

// A place that holds one view, or nothing (then it takes no room).
QWidget* place(QWidget* view, QWidget* parent) {
    // The new parent takes over ownership. This matters for the footer, which is created under the
    // page and then moved into its own column.
    if (view) view->setParent(parent);
    return view;
}

VorixButton* toolbarButton(const QString& face, const QString& symbol, const QString& label, const QString& help,
                           QWidget* parent) {
    auto* button = new VorixButton(face, false, parent);
    button->setIcon(tw::TWSymbols::icon(symbol, VorixButton::look({}).label.toQColor()));
    // Several toolbar buttons have a symbol and no face, so the accessible name is what tells
    // assistive technology their purpose.
    button->setAccessibleName(label);
    visibleHelp(button, help, false);
    return button;
}

} // namespace

LiveWorkloadsView::LiveWorkloadsView(LiveViewModel& live, LivePage page, QWidget* parent)
    : QWidget(parent), live_(live), page_(page) {
    // A plain child widget does not paint its palette's Window colour unless auto-fill is on.
    setAutoFillBackground(true);
    QPalette fog = palette();
    fog.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    setPalette(fog);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);

    // C++ does not fix the order in which these two builders run, so neither may rely on widgets
    // the other creates.
    header_ = new FittingRow(buildHeading(), 1, buildToolbar(), toolbarSpacing, headerColumnSpacing, Qt::AlignTop,
                             this);
    column->addWidget(header_);

    if (QWidget* tiles = place(metrics(), this)) column->addWidget(tiles);
    if (page_ == LivePage::memory) {
        if (QWidget* chart = memoryChart()) {
            // The cast gives null for a chart of another type. Such a chart still gets its card,
            // but arrange() then leaves out the compact mode.
            memoryChart_ = qobject_cast<MemoryChartView*>(chart);
            chartCard_ = new tw::TWCard(chartInset, this);
            chartCard_->contentLayout()->addWidget(chart);
            column->addWidget(chartCard_);
        }
    }
    controls_ = new LiveControlsRow(live_, page_, this);
    column->addWidget(controls_);
    // The stretch of 1 gives the work area the height that the other rows leave over.
    column->addWidget(buildWorkArea(), 1);
    if (QWidget* bottom = footer()) {
        auto* footerColumn = new QWidget(this);
        footerColumn_ = footerColumn;
        auto* footerLayout = new QVBoxLayout(footerColumn);
        footerLayout->setContentsMargins(0, 0, 0, 0);
        footerLayout->setSpacing(footerSpacing);
        footerColumn->setFont(TextStyles::caption());
        live_look::tint(footerColumn, PulseTheme::secondaryInk);
        footerLayout->addWidget(place(bottom, footerColumn));
        column->addWidget(footerColumn);
    }

    // Drawn over the whole page, so the hover help of every control on it shows there.
    new HelpOverlay(this);

    // showSnapshotState ends with showInspected, which is why snapshotChanged is missing from the
    // list of signals connected to showInspected below.
    connect(&live_, &LiveViewModel::snapshotChanged, this, &LiveWorkloadsView::showSnapshotState);
    connect(&live_, &LiveViewModel::pausedChanged, this, &LiveWorkloadsView::showPause);
    connect(&live_, &LiveViewModel::refreshingChanged, this, &LiveWorkloadsView::showRefresh);
    connect(&live_, &LiveViewModel::performingActionChanged, this, &LiveWorkloadsView::showRefresh);
    // Everything that can change the page's rows or the selection can change the inspected process.
    for (auto changed : {&LiveViewModel::selectionChanged, &LiveViewModel::searchChanged,
                         &LiveViewModel::sortOrderChanged, &LiveViewModel::includeSystemChanged,
                         &LiveViewModel::agentSignalsChanged, &LiveViewModel::sharedCodexSignalsChanged,
                         &LiveViewModel::codexSessionLinksChanged, &LiveViewModel::absentAgentProcessesChanged})
        connect(&live_, changed, this, &LiveWorkloadsView::showInspected);

    // Brings the new widgets to the model's present state, since the signals tell of later changes
    // only. The first call also emits inspectedChanged, so the inspector starts out right.
    showSnapshotState();
    showPause();
    showRefresh();
    // The model's stop review, however it was opened, is confirmed in the sheet over this page.
    reviewSheet_ = new StopReviewPresenter(live_, this);
}

void LiveWorkloadsView::turnToPage(LiveViewModel& live, LivePage page) {
    // Selection and search belong to the page being left and do not carry over to the next one.
    live.setSelection({});
    live.setSearch({});
    live.dropRowCache();
    live.setSortOrder(LivePageFrame::pageSortOrder(page));
    // The row cache is dropped a second time because a page still connected to the model reads its
    // rows when the sort order changes, which can fill the cache again in between.
    live.dropRowCache();
}

int LiveWorkloadsView::doodleTopic(LivePage page) {
    return page == LivePage::agents ? 8 : 5;
}

// --- The places of the views that other parts of the page bring ---

QWidget* LiveWorkloadsView::metrics() { return new MetricStrip(live_, this); }
QWidget* LiveWorkloadsView::memoryChart() { return new MemoryChartView(live_, this); }
QWidget* LiveWorkloadsView::inspector() {
    // Created without a parent; the scroll area takes ownership when buildWorkArea passes the view
    // to setWidget.
    auto* view = new ProcessInspectorView(live_, page_);
    // The view is the connection's context, so the connection ends with the view and the lambda
    // cannot run on a deleted one. The process is looked up at each signal instead of being passed
    // along.
    connect(this, &LiveWorkloadsView::inspectedChanged, view, [this, view] {
        if (const LiveProcess* process = inspected()) view->inspect(*process);
        else view->clear();
    });
    return view;
}
QWidget* LiveWorkloadsView::footer() { return new LiveFooter(live_, page_, this); }
// Each click builds a new popover, here and in stopHistoryPopover; openPopover then takes charge
// of its lifetime.
LivePopover* LiveWorkloadsView::helpPopover() { return new WorkloadHelpView(this); }
LivePopover* LiveWorkloadsView::stopHistoryPopover() { return new ProcessStopHistoryView(live_, this); }

// --- Building ---

QWidget* LiveWorkloadsView::buildHeading() {
    // The title is the enum's own text for the page, so changing that text changes the heading
    // too.
    const auto raw = enumText(page_);
    return new Heading(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())), live_texts::pageLede(page_),
                       doodleTopic(page_), this);
}

QWidget* LiveWorkloadsView::buildToolbar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(toolbarSpacing);
    // Outside the agent sessions page both pointers stay null. The page opens neither view itself:
    // the clicks go out as its own signals for its owner to handle.
    if (page_ == LivePage::agents) {
        agentWall_ = toolbarButton(live_texts::agentWallFace, {}, live_texts::agentWallLabel, live_texts::agentWallHelp,
                                   bar);
        row->addWidget(agentWall_);
        connect(agentWall_, &VorixButton::clicked, this, &LiveWorkloadsView::agentWallRequested);
        hookSetup_ = toolbarButton(live_texts::hookSetupFace, {}, live_texts::hookSetupLabel, live_texts::hookSetupHelp,
                                   bar);
        row->addWidget(hookSetup_);
        connect(hookSetup_, &VorixButton::clicked, this, &LiveWorkloadsView::hookSetupRequested);
    }
    help_ = toolbarButton({}, QStringLiteral("questionmark.circle"), live_texts::helpLabel, live_texts::helpHelp, bar);
    history_ = toolbarButton({}, QStringLiteral("clock.arrow.circlepath"), live_texts::stopHistoryLabel,
                             live_texts::stopHistoryHelp, bar);
    export_ = toolbarButton({}, QStringLiteral("square.and.arrow.up"), live_texts::exportLabel,
                            live_texts::exportHelp, bar);
    pause_ = toolbarButton(live_texts::pauseFace, QStringLiteral("pause.fill"), live_texts::pauseLabel,
                           live_texts::pauseHelp, bar);
    refresh_ = toolbarButton({}, QStringLiteral("arrow.clockwise"), live_texts::refreshLabel, live_texts::refreshHelp,
                             bar);
    // The order in this list is the order of the buttons from the leading edge.
    for (VorixButton* button : {help_, history_, export_, pause_, refresh_}) row->addWidget(button);

    connect(help_, &VorixButton::clicked, this, [this] { openPopover(helpPopover(), help_); });
    connect(history_, &VorixButton::clicked, this, [this] { openPopover(stopHistoryPopover(), history_); });
    connect(export_, &VorixButton::clicked, this, [this] { live_.exportSnapshot(); });
    // The toggle works from the model's state, not from the button's face; the face changes
    // afterwards, when pausedChanged reaches showPause.
    connect(pause_, &VorixButton::clicked, this, [this] { live_.setPaused(!live_.paused()); });
    // A pass already running makes the model return at once.
    connect(refresh_, &VorixButton::clicked, this, [this] { live_.refresh(false); });
    return bar;
}

QWidget* LiveWorkloadsView::buildWorkArea() {
    work_ = new QStackedWidget(this);

    progress_ = new QWidget(work_);
    auto* progressColumn = new QVBoxLayout(progress_);
    progressColumn->addStretch(1);
    auto* spinner = new QProgressBar(progress_);
    // A range of 0 to 0 puts QProgressBar into its busy state, which moves without claiming a
    // percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    progressColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    progressText_ = new QLabel(live_texts::readingProcesses, progress_);
    progressText_->setFont(TextStyles::theme());
    live_look::tint(progressText_, PulseTheme::secondaryInk);
    progressColumn->addWidget(progressText_, 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    work_->addWidget(progress_);

    split_ = new QSplitter(Qt::Horizontal, work_);
    // Dragging the handle cannot squeeze either side to nothing; the inspector disappears through
    // showInspected instead.
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    split_->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                              .arg(PulseTheme::divider.toQColor().name(QColor::HexArgb)));
    table_ = new ProcessTablePane(live_, page_, split_);
    table_->setMinimumHeight(0);
    split_->addWidget(table_);
    inspectorPane_ = new QScrollArea(split_);
    // The inspector is resized with the pane, so its content has to fit any width between the two
    // limits set below: with the horizontal scroll bar off, whatever sticks out is cut off.
    inspectorPane_->setWidgetResizable(true);
    inspectorPane_->setFrameShape(QFrame::NoFrame);
    // The page's background under the inspector, through the palette: a style sheet here would hand the
    // pane's scroll bar to the style-sheet style, which draws it light.
    QPalette fog = inspectorPane_->palette();
    fog.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    inspectorPane_->setPalette(fog);
    inspectorPane_->setAutoFillBackground(true);
    inspectorPane_->viewport()->setAutoFillBackground(true);
    inspectorPane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the inspector's controls, which the pane scrolls to; the pane itself is no stop.
    inspectorPane_->setFocusPolicy(Qt::NoFocus);
    inspectorPane_->setMinimumWidth(LivePageFrame::inspectorMinimumWidth);
    inspectorPane_->setMaximumWidth(LivePageFrame::inspectorMaximumWidth);
    if (QWidget* view = inspector()) inspectorPane_->setWidget(view);
    // Starts hidden, so that showInspected sees a closed pane and gives it its opening width when
    // a process is first inspected.
    inspectorPane_->hide();
    split_->addWidget(inspectorPane_);
    // When the page changes width, the table takes the difference and the inspector keeps its
    // width.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    work_->addWidget(split_);
    work_->setMinimumHeight(splitMinimumHeight);
    // The Ignored policy disregards the height that table and inspector would like, so a tall
    // inspector cannot stretch the page; the explicit minimum above still holds.
    work_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    return work_;
}

// --- Layout ---

void LiveWorkloadsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void LiveWorkloadsView::arrange() {
    // The table's minimum depends on the width of the whole page, so it has to be set again at
    // each resize.
    table_->setMinimumWidth(LivePageFrame::tableMinimumWidth(width()));
    // A short page keeps rows for the table: the chart's plot and the page's gaps take less height.
    const bool compact = memoryChart_ && height() < compactBelowHeight;
    if (memoryChart_) memoryChart_->setCompact(compact);
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->setSpacing(compact ? compactRowSpacing : rowSpacing);
}

bool LiveWorkloadsView::toolbarBesideHeading() const {
    return header_->sideBySide();
}

bool LiveWorkloadsView::showingProgress() const {
    return work_->currentWidget() == progress_;
}

// --- Following the model ---

void LiveWorkloadsView::showSnapshotState() {
    const bool sampled = live_.state().snapshot.has_value();
    work_->setCurrentWidget(sampled ? static_cast<QWidget*>(split_) : progress_);
    // An export needs a snapshot, so the button waits for the first one.
    export_->setEnabled(sampled);
    showInspected();
}

void LiveWorkloadsView::showPause() {
    const bool paused = live_.paused();
    pause_->setText(paused ? live_texts::resumeFace : live_texts::pauseFace);
    pause_->setIcon(tw::TWSymbols::icon(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"),
                                        VorixButton::look({}).label.toQColor()));
    pause_->setAccessibleName(paused ? live_texts::resumeLabel : live_texts::pauseLabel);
    visibleHelp(pause_, paused ? live_texts::resumeHelp : live_texts::pauseHelp, false);
    // The pause and resume faces can differ in width, so the toolbar's layout is told to ask for
    // the size hint again.
    pause_->updateGeometry();
}

void LiveWorkloadsView::showRefresh() {
    // Two conditions decide, so refreshingChanged and performingActionChanged both lead here; when
    // one of them ends, the button stays disabled as long as the other holds.
    refresh_->setEnabled(!live_.refreshing() && !live_.state().performingAction);
}

const LiveProcess* LiveWorkloadsView::inspected() const {
    const auto& state = live_.state();
    // Without a snapshot there are no processes to choose from. Callers treat null as nothing to
    // inspect: the pane closes and the inspector is cleared.
    if (!state.snapshot) return nullptr;
    // The result is found through the current rows and snapshot, so callers use it at once and ask
    // again after a change instead of keeping the pointer.
    return LivePageFrame::inspectedProcess(live_.rows(page_), state.selection, &*state.snapshot);
}

void LiveWorkloadsView::showInspected() {
    const bool inspecting = inspected() != nullptr;
    // isHidden tells whether the pane itself was hidden. isVisible would also be false while the
    // page is not on screen, and an open pane would then be opened again and lose its width.
    if (inspecting && inspectorPane_->isHidden()) {
        inspectorPane_->show();
        // The inspector opens at its ideal width; the table keeps the rest.
        const int total = split_->width();
        // In a splitter 1000 wide with an ideal width of, say, 300, the table gets 700; the max
        // keeps its share from going below zero. This runs on opening only, so a width the user
        // has dragged stays until the pane closes.
        split_->setSizes({std::max(total - LivePageFrame::inspectorIdealWidth, 0), LivePageFrame::inspectorIdealWidth});
    } else if (!inspecting && !inspectorPane_->isHidden()) {
        inspectorPane_->hide();
    }
    // Emitted even when the same process stays inspected, because a new snapshot can bring new
    // values for it that the inspector has to show.
    emit inspectedChanged();
}

void LiveWorkloadsView::openPopover(LivePopover* popover, QWidget* anchor) {
    if (!popover) return;
    // One popover at a time; it goes when it closes.
    delete popover_.data();
    popover_ = popover;
    // Closing now deletes the popover, so no other code may hold a plain pointer to it beyond that
    // moment.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->popUp(anchor);
}

} // namespace pv
