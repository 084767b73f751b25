#pragma once

// The detail column of the live pages: one process in plain words, with the evidence the live model holds:
// what it is, where it came from, how its memory and disk counters moved, which sockets it binds, which
// processes belong to it, and how to stop it safely. It owns no data: every pass it asks the core what to
// show for the inspected copy, and only the lines that changed are laid out again. Its actions close the
// inspector, open the project folder, copy an endpoint and open the stop review through the live model.

#include "live/inspector/process_understanding_view.hpp"
#include "live/model/live_view_model.hpp"

#ifndef Q_MOC_RUN
#include "live/process_inspector.hpp"
#endif

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace pv {

class TextLine;
class VorixButton;
class VorixDetailSection;

class ProcessInspectorView : public QWidget {
    Q_OBJECT
public:
    ProcessInspectorView(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    // Shows `process` (the copy from the page's rows) and follows the live model until another is given.
    void inspect(const LiveProcess& process);
    // Nothing is inspected (the inspector closed): it stops following the passes, and the understanding
    // panel's results go with it.
    void clear();
    const std::optional<LiveProcess>& inspected() const { return process_; }
    // Asks the core again and shows what changed; called on every published change of the live model.
    void refresh();

    const ProcessInspectorContent& content() const { return content_; }
    ProcessUnderstandingView* understanding() const { return understanding_; }
    // Where a new understanding panel gets its checks (tests put fakes in).
    void setChecksFactory(std::function<ProcessUnderstandingView::Checks()> factory) { checks_ = std::move(factory); }

    QToolButton* closeButton() const { return close_; }
    VorixButton* reviewButton() const { return review_; }
    VorixButton* openFolderButton() const { return openFolder_; }
    VorixButton* stopProcessButton() const { return stopProcess_; }
    VorixButton* stopFamilyButton() const { return stopFamily_; }
    // The copy buttons of the shown ports, in list order.
    std::vector<QToolButton*> copyButtons() const;
    // Every line shown now, top to bottom, the understanding panel's included (for tests and screenshots).
    QStringList shownTexts() const;

private:
    struct PortRow;
    struct MemberRow;

    void showHeader();
    void showContext();
    void showHistory();
    void showPorts();
    void showFamily();
    void showStopArea();
    void showUnderstanding();

    LiveViewModel& live_;
    const LivePage page_;
    std::optional<LiveProcess> process_;
    ProcessInspectorContent content_;
    bool shown_ = false;
    std::function<ProcessUnderstandingView::Checks()> checks_ = [] { return ProcessUnderstandingView::systemChecks(); };

    TextLine* title_ = nullptr;
    QToolButton* close_ = nullptr;
    TextLine* identity_ = nullptr;
    TextLine* start_ = nullptr;
    TextLine* staleness_ = nullptr;
    VorixButton* review_ = nullptr;
    TextLine* agentRows_ = nullptr;
    TextLine* recognizes_ = nullptr;

    QVBoxLayout* understandingHolder_ = nullptr;
    ProcessUnderstandingView* understanding_ = nullptr;

    TextLine* parent_ = nullptr;
    TextLine* running_ = nullptr;
    TextLine* memory_ = nullptr;
    TextLine* directory_ = nullptr;
    VorixButton* openFolder_ = nullptr;
    TextLine* executable_ = nullptr;

    TextLine* rootOnly_ = nullptr;
    TextLine* noLongerObserved_ = nullptr;
    TextLine* warmingUp_ = nullptr;
    TextLine* trend_ = nullptr;
    TextLine* peak_ = nullptr;
    TextLine* growth_ = nullptr;
    std::vector<TextLine*> counters_;
    TextLine* countersNote_ = nullptr;

    VorixDetailSection* portsSection_ = nullptr;
    QVBoxLayout* portList_ = nullptr;
    std::vector<PortRow*> portRows_;
    TextLine* portsEmpty_ = nullptr;
    TextLine* nonLoopback_ = nullptr;

    VorixDetailSection* familySection_ = nullptr;
    QVBoxLayout* memberList_ = nullptr;
    std::vector<MemberRow*> memberRows_;
    TextLine* familyMore_ = nullptr;

    TextLine* restriction_ = nullptr;
    QWidget* stopButtons_ = nullptr;
    VorixButton* stopProcess_ = nullptr;
    VorixButton* stopFamily_ = nullptr;
};

} // namespace pv
