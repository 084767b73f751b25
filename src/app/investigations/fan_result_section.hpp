#pragma once

// The result of the Fans & heat page for the open report: the fan investigation of its capture as a
// headline with its confidence, the NOW, WHY and NEXT cards (with the comparison with the report before,
// when the controller holds one), a closed group of measurement coverage and limits (filled when it first
// opens), and the button that closes the report. It decides nothing itself: the analysis and both
// comparisons are run afresh from the captures each time it is drawn.

#ifndef Q_MOC_RUN
#include "diagnosis/diagnostic_comparison.hpp"
#include "diagnosis/diagnostic_report.hpp"
#endif

#include <QWidget>

#include <functional>
#include <vector>

namespace pv {

class DisclosureGroup;
class HardwareEvidenceView;
class ReportColumn;
class VorixButton;

struct FanResultSection {
    struct Inputs {
        const DiagnosticReport& report;
        // The report this one is compared with and the comparison; the comparison block shows only with both.
        const DiagnosticReport* baseline = nullptr;
        const DiagnosticComparison* comparison = nullptr;
    };
    struct Actions {
        std::function<void()> onRecordAnother;
        std::function<void()> onNewCheck;
    };
    // What the section shows; null where a piece is absent.
    struct Shown {
        QWidget* previewNotice = nullptr;
        HardwareEvidenceView* recordedHardware = nullptr;
        QWidget* whyCard = nullptr;
        std::vector<QWidget*> contributorRows;
        VorixButton* recordAnother = nullptr;
        QWidget* comparisonBlock = nullptr;
        DisclosureGroup* limits = nullptr;
        VorixButton* newCheck = nullptr;
    };

    static constexpr int spacing = 20;
    static constexpr int maximumContributorRows = 5;

    // Adds the section's items to `column`, the first `firstSpacing` below what is there already.
    static Shown add(ReportColumn& column, int firstSpacing, const Inputs& inputs, Actions actions);

    FanResultSection() = delete;
};

} // namespace pv
