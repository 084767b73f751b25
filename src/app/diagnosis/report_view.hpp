#pragma once

// The page of one finished diagnosis: what was observed at the slow moment (the whole recording without a
// marker), how it compares with its reference, which evidence domains showed a signal and which workloads
// carried the load, what it cannot prove, and the next safe steps. A pure function of its inputs: it stores
// nothing, decides nothing about the machine and acts only through its callbacks. Showing new inputs
// redraws the whole page; the disclosure groups a person opened stay open while the same capture is shown.

#ifndef Q_MOC_RUN
#include "diagnosis/diagnostic_comparison.hpp"
#include "diagnosis/diagnostic_report.hpp"
#include "diagnosis/incident_explanation.hpp"
#include "records/follow_up.hpp"
#endif

#include <QWidget>

#include <functional>
#include <optional>
#include <set>

class QBoxLayout;
class QComboBox;
class QScrollArea;

namespace pv {

class DisclosureGroup;
class TriageBand;
class VorixButton;

class ReportView : public QWidget {
public:
    // What one showing reads, valid for the call only: the page keeps none of it.
    struct Inputs {
        const DiagnosticReport& report;
        // The reference report of the comparison and the comparison itself; the RESULT band shows only with
        // both.
        const DiagnosticReport* baseline = nullptr;
        const DiagnosticComparison* comparison = nullptr;
        bool comparisonFromSavedBaseline = false;
        // The saved known-good baseline, whatever the report was compared with.
        const DiagnosticReport* savedBaseline = nullptr;
    };
    struct Actions {
        std::function<void()> onSaveBaseline;
        std::function<void()> onVerify;
        std::function<void()> onInspect;
        // Once per choice a person makes in the picker, never when new inputs are shown.
        std::function<void(ReportedOutcome)> onReportedOutcome;
        std::function<void()> onNewCheck;
    };

    static constexpr int maximumColumnWidth = 1080;
    static constexpr int inset = 28;
    static constexpr int sectionSpacing = 16;

    explicit ReportView(Actions actions, QWidget* parent = nullptr);

    void show(const Inputs& inputs);

    // What the page shows now, for tests and the screens tool; null where the section is absent.
    QWidget* previewNotice() const { return previewNotice_; }
    QWidget* verdictCard() const { return verdict_; }
    QWidget* markerBlock() const { return marker_; }
    QWidget* foregroundLine() const { return foreground_; }
    TriageBand* resultBand() const { return result_; }
    QWidget* responsivenessCard() const { return responsiveness_; }
    TriageBand* whyBand() const { return why_; }
    TriageBand* nextBand() const { return next_; }
    TriageBand* nowBand() const { return now_; }
    VorixButton* recordFollowUpButton() const { return recordFollowUp_; }
    VorixButton* reviewWorkloadButton() const { return reviewWorkload_; }
    VorixButton* newCheckButton() const { return newCheck_; }
    VorixButton* baselineButton() const { return baseline_; }
    QComboBox* outcomePicker() const { return outcomePicker_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Every text shown now, top to bottom as the sections stand (hidden ones left out).
    QStringList shownTexts() const;

private:
    void build(const Inputs& inputs, bool sameReport);
    QWidget* buildVerdict(const IncidentExplanation& explanation);
    QWidget* buildMarker(const DiagnosticCapture& capture);
    QWidget* buildResult(const Inputs& inputs);
    QWidget* buildWhy(const DiagnosticReport& report, const IncidentExplanation& explanation);
    QWidget* buildAssessment(const CauseAssessment& assessment);
    QWidget* buildNext(const Inputs& inputs, const IncidentExplanation& explanation);
    QWidget* buildNow(const DiagnosticReport& report);
    DisclosureGroup* disclosure(const QString& title, QWidget* body, const QFont& font);
    void chooseOutcome(int index);

    Actions actions_;
    // Of the shown report, what the page needs after drawing it: which capture it is and the outcome its
    // follow-up holds.
    std::optional<std::pair<Date, Date>> shownCapture_;
    std::optional<ReportedOutcome> shownOutcome_;
    // Titles of the disclosure groups open on the shown capture, kept across redraws of that capture.
    std::set<QString> expanded_;

    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* previewNotice_ = nullptr;
    QWidget* verdict_ = nullptr;
    QWidget* marker_ = nullptr;
    QWidget* foreground_ = nullptr;
    TriageBand* result_ = nullptr;
    QWidget* responsiveness_ = nullptr;
    TriageBand* why_ = nullptr;
    TriageBand* next_ = nullptr;
    TriageBand* now_ = nullptr;
    VorixButton* recordFollowUp_ = nullptr;
    VorixButton* reviewWorkload_ = nullptr;
    VorixButton* newCheck_ = nullptr;
    VorixButton* baseline_ = nullptr;
    QComboBox* outcomePicker_ = nullptr;
    std::vector<DisclosureGroup*> groups_;
};

} // namespace pv
