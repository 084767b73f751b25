#pragma once

// The "Fans & heat" page: a guided check for a fan the user hears. Before a check it shows the newest
// hardware reading and the workloads using the processor now; while the shared diagnosis controller records
// it shows the progress; afterwards it explains from the recording what can and cannot account for the fan
// and offers to record again for a before/after comparison. Which of the three it shows, and what, follows
// from the controller alone: the page keeps no state of its own and never changes the machine.
//
// The state section is drawn again when the controller's recording, report, reference or comparison changes
// (once per turn of the event loop, however many of them changed); the progress, the error lines and the
// chosen length are updated in place, and so are the live readings on every pass.

#ifndef Q_MOC_RUN
#include "alerts/load_contributor.hpp"
#include "investigations/fan_result_section.hpp"
#include "records/machine_evidence.hpp"
#include "sampling/live_snapshot.hpp"
#endif

#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
class QScrollArea;

namespace pv {

class DiagnosisViewModel;
class DisclosureGroup;
class FanLiveBlock;
class HardwareEvidenceView;
class LiveViewModel;
class ReportColumn;
class SegmentedPicker;
class TextLine;
class VorixButton;

namespace report_look {
class SymbolLine;
}

class FanInvestigationView : public QWidget {
public:
    using Inspect = std::function<void(const LoadContributor&)>;
    enum class State { setup, recording, result };

    static constexpr int maximumColumnWidth = 1050;
    static constexpr int inset = 32;
    static constexpr int pageSpacing = 24;
    static constexpr int setupSpacing = 22;
    static constexpr int sectionSpacing = 20;

    // No `onInspect`: the live rows have no inspect button.
    FanInvestigationView(DiagnosisViewModel& model, std::optional<HardwareEvidence> hardware,
                         std::optional<LiveSnapshot> snapshot, Inspect onInspect, QWidget* parent = nullptr);

    // The page as the main window shows it: the live model's newest hardware reading and snapshot, followed
    // on every pass, and an inspect action that selects exactly the workload's owning process and turns the
    // window to the processes page.
    static FanInvestigationView* forDashboard(DiagnosisViewModel& model, LiveViewModel& live,
                                              QWidget* parent = nullptr);

    void setHardware(std::optional<HardwareEvidence> hardware);
    void setSnapshot(std::optional<LiveSnapshot> snapshot);

    // --- What the page shows now (null where a piece is absent) ---
    State state() const { return state_; }
    HardwareEvidenceView* hardwarePanel() const;
    FanLiveBlock* liveBlock() const;
    SegmentedPicker* lengthPicker() const { return picker_; }
    VorixButton* recordButton() const { return record_; }
    QProgressBar* progressBar() const { return progressBar_; }
    TextLine* progressLine() const { return progressLine_; }
    VorixButton* cancelButton() const { return cancel_; }
    // The result's pieces; all null outside the result.
    const FanResultSection::Shown& result() const { return result_; }
    // Null while no error is shown.
    QWidget* errorLine() const;
    QWidget* storageErrorLine() const;
    // Every text shown now, top to bottom (hidden pieces left out; a closed group's body too).
    QStringList shownTexts() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    State currentState() const;
    void scheduleRedraw();
    void redraw();
    void buildSetup(ReportColumn& column);
    void buildRecording(ReportColumn& column);
    void buildResult(ReportColumn& column);
    void updateProgress();
    void updateLength();
    void updateErrors();

    DiagnosisViewModel& model_;
    std::optional<HardwareEvidence> hardware_;
    std::optional<LiveSnapshot> snapshot_;
    Inspect onInspect_;

    State state_ = State::setup;
    bool redrawQueued_ = false;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    // Setup.
    HardwareEvidenceView* hardwarePanel_ = nullptr;
    FanLiveBlock* liveBlock_ = nullptr;
    SegmentedPicker* picker_ = nullptr;
    VorixButton* record_ = nullptr;
    // Recording.
    QProgressBar* progressBar_ = nullptr;
    TextLine* progressLine_ = nullptr;
    VorixButton* cancel_ = nullptr;
    FanResultSection::Shown result_;
    // Under every state.
    report_look::SymbolLine* error_ = nullptr;
    TextLine* storageError_ = nullptr;
};

} // namespace pv
