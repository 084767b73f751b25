#pragma once

// The one view that draws each of the four live pages (Processes, Ports, Agent sessions, Memory). It owns
// no data: rows, selection, search, sort order, grouping, pause state, the stop review and the export are
// the live model's. It lays the page out, draws the heading and the toolbar, places every other view of the
// page, opens the popovers and the stop review sheet, and shows the inspector while a process is inspected.
//
// From the top: heading and toolbar (side by side when they fit, else the toolbar below), the metric tiles,
// the memory chart card (Memory only), the search and actions row, the work area (a progress text before the
// first snapshot, then the table beside the inspector), and the footer.

#include "live/model/live_view_model.hpp"

#include "live/popovers/live_popover.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QSplitter;
class QStackedWidget;

namespace tw {
class TWCard;
}

namespace pv {

class FittingRow;
class LiveControlsRow;
class MemoryChartView;
class ProcessTablePane;
class StopReviewPresenter;
class VorixButton;

class LiveWorkloadsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 24;
    static constexpr int rowSpacing = 18;
    // The Memory page below this height (a 1366x768 screen's) shows its chart and gaps compact.
    static constexpr int compactBelowHeight = 760;
    static constexpr int compactRowSpacing = 10;
    static constexpr int doodleSize = 72;
    static constexpr int splitMinimumHeight = 100;

    // Builds the page; no side effects on the model.
    LiveWorkloadsView(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    // What turning from one live page to another resets in the model (not a first showing): the selection,
    // the search, the row cache and the sort order, which becomes the new page's own. Grouping and pause
    // carry over.
    static void turnToPage(LiveViewModel& live, LivePage page);
    // The doodle topic of a page's heading.
    static int doodleTopic(LivePage page);

    LivePage page() const { return page_; }

    // The process the inspector shows, or none (then the table takes the whole split).
    const LiveProcess* inspected() const;

    // The page's parts, for the views placed in them and for tests.
    LiveControlsRow* controls() const { return controls_; }
    ProcessTablePane* processTable() const { return table_; }
    QScrollArea* inspectorPane() const { return inspectorPane_; }
    // The footer's column, the page's last row.
    QWidget* footerColumn() const { return footerColumn_; }
    // Present on the Memory page only: the card the memory chart sits in.
    tw::TWCard* memoryChartCard() const { return chartCard_; }
    // Whether the toolbar sits beside the heading (else below it).
    bool toolbarBesideHeading() const;
    // The work area shows the progress text (no snapshot yet), not the table.
    bool showingProgress() const;
    QLabel* progressLabel() const { return progressText_; }
    // Present on the Agent sessions page only: open the agent wall and the hook set-up sheet.
    VorixButton* agentWallButton() const { return agentWall_; }
    VorixButton* hookSetupButton() const { return hookSetup_; }
    VorixButton* helpButton() const { return help_; }
    VorixButton* stopHistoryButton() const { return history_; }
    VorixButton* exportButton() const { return export_; }
    VorixButton* pauseButton() const { return pause_; }
    VorixButton* refreshButton() const { return refresh_; }
    // Shows the stop review sheet while the model holds a review.
    StopReviewPresenter* stopReview() const { return reviewSheet_; }

signals:
    // The user asked for the agent wall; the application opens it or brings it forward.
    void agentWallRequested();
    // The user asked for the agent hook set-up sheet; the application shows it over this page.
    void hookSetupRequested();
    // The inspected process changed, or its readings did (a new pass): the inspector redraws.
    void inspectedChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The views of the page's places, each made once when the page is built.
    QWidget* metrics();
    QWidget* memoryChart();
    QWidget* inspector();
    QWidget* footer();
    // The toolbar's popovers, made each time they open.
    LivePopover* helpPopover();
    LivePopover* stopHistoryPopover();

    QWidget* buildHeading();
    QWidget* buildToolbar();
    QWidget* buildWorkArea();
    void arrange();
    void showSnapshotState();
    void showPause();
    void showRefresh();
    void showInspected();
    void openPopover(LivePopover* popover, QWidget* anchor);

    LiveViewModel& live_;
    const LivePage page_;
    FittingRow* header_ = nullptr;
    VorixButton* agentWall_ = nullptr;
    VorixButton* hookSetup_ = nullptr;
    VorixButton* help_ = nullptr;
    VorixButton* history_ = nullptr;
    VorixButton* export_ = nullptr;
    VorixButton* pause_ = nullptr;
    VorixButton* refresh_ = nullptr;
    tw::TWCard* chartCard_ = nullptr;
    MemoryChartView* memoryChart_ = nullptr;
    LiveControlsRow* controls_ = nullptr;
    QStackedWidget* work_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QSplitter* split_ = nullptr;
    ProcessTablePane* table_ = nullptr;
    QScrollArea* inspectorPane_ = nullptr;
    QWidget* footerColumn_ = nullptr;
    QPointer<LivePopover> popover_;
    StopReviewPresenter* reviewSheet_ = nullptr;
};

} // namespace pv
