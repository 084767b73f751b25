#pragma once

// The status bar at the bottom of a live page: the export's notice with "dismiss", the outcomes of the last
// stop in a collapsible group, live or paused with the table's row count, the socket inventory's freshness
// and coverage, the monitor's own cost, and the button that opens "Memory & thermals". It reads the live
// model on every change the model announces and changes nothing but the notice.

#include "kit/tw_color.hpp"
#include "live/model/live_view_model.hpp"

#ifndef Q_MOC_RUN
#include "live/footer_status.hpp"
#endif

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace pv {

class DisclosureGroup;
class ResourceEvidenceView;
class TextLine;
class VorixButton;

class LiveFooter : public QWidget {
    Q_OBJECT
public:
    // The dot's colour while paused: the desktop's orange of a dark scheme.
    static constexpr tw::TWColor pausedDot{1.0, 0.624, 0.039};
    static constexpr int outcomesMaximumHeight = 100;

    LiveFooter(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    // What the bar shows now.
    const FooterStatus& status() const { return status_; }
    // Reads the model again and updates what changed; every announced change of the model calls it.
    void refresh();

    QWidget* noticeRow() const { return noticeRow_; }
    TextLine* noticeLabel() const { return notice_; }
    QToolButton* dismissButton() const { return dismiss_; }
    DisclosureGroup* lastActionGroup() const { return lastAction_; }
    QScrollArea* outcomesArea() const { return outcomes_; }
    QWidget* dot() const { return dot_; }
    TextLine* stateLabel() const { return state_; }
    TextLine* shownLabel() const { return shown_; }
    TextLine* socketsLabel() const { return sockets_; }
    TextLine* coverageLabel() const { return coverage_; }
    TextLine* overheadLabel() const { return overhead_; }
    VorixButton* resourceButton() const { return resources_; }
    // The "Memory & thermals" popover while it is open.
    ResourceEvidenceView* resourceEvidence() const;
    bool showingResourceEvidence() const;
    void openResourceEvidence();

private:
    void showOutcomes(const std::vector<std::string>& lines);
    void followPopover();

    LiveViewModel& live_;
    const LivePage page_;
    FooterStatus status_;
    bool refreshed_ = false;

    QWidget* noticeRow_ = nullptr;
    TextLine* notice_ = nullptr;
    QToolButton* dismiss_ = nullptr;
    DisclosureGroup* lastAction_ = nullptr;
    QScrollArea* outcomes_ = nullptr;
    QVBoxLayout* outcomeLines_ = nullptr;
    QWidget* dot_ = nullptr;
    TextLine* state_ = nullptr;
    TextLine* shown_ = nullptr;
    TextLine* sockets_ = nullptr;
    TextLine* coverage_ = nullptr;
    TextLine* overhead_ = nullptr;
    VorixButton* resources_ = nullptr;
    QPointer<ResourceEvidenceView> popover_;
};

} // namespace pv
