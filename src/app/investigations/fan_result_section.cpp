/*
 * Turns one recorded report into the sections of the result, appended to the page's column from
 * top to bottom. The capture is analysed once, and the headline, the three cards and the limits
 * group all draw on that one analysis. Parts that depend on the input, such as the preview notice,
 * the hardware panel and the comparison, are left out when their data is absent, and their
 * pointers in the returned struct then keep their initial value. Button clicks are passed to the
 * caller's actions; nothing here starts a recording itself.
 */
#include "investigations/fan_result_section.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "diagnosis/diagnosis_workflow.hpp"
#include "diagnosis/report_column.hpp"
#include "diagnosis/report_look.hpp"
#include "investigations/fan_page_look.hpp"
#include "investigations/fan_page_texts.hpp"
#include "investigations/hardware_evidence_view.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "kit/tw_status_pill.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/text_line.hpp"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace pv {

namespace {

using report_look::line;

// The last hardware reading the capture's samples carry, in stored order.
const HardwareEvidence* lastHardware(const DiagnosticCapture& capture) {
    // Each later reading replaces the earlier one, so with readings in samples 1 and 3 of four,
    // the one from sample 3 is returned. The result is null when no sample has a reading;
    // otherwise it points at data held by the capture and must not outlive it.
    const HardwareEvidence* last = nullptr;
    for (const SystemSample& sample : capture.samples)
        if (sample.incident && sample.incident->hardware) last = &*sample.incident->hardware;
    return last;
}

QWidget* contributorRow(const FanInvestigation::Contributor& contributor, std::int64_t cpuSampleCount,
                        const std::string& numbers) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    QBoxLayout* texts = nullptr;
    QWidget* textColumn = report_look::column(texts, 3, row);
    auto* name = new TextLine(TextStyles::body(), PulseTheme::ink, true);
    name->display(contributor.name);
    texts->addWidget(name);
    line(texts, FanPageTexts::contributorDetail(contributor, cpuSampleCount), TextStyles::caption(),
         PulseTheme::secondaryInk);
    // The text column takes the spare width, so the core figures line up at the trailing edge from
    // row to row.
    layout->addWidget(textColumn, 1, Qt::AlignTop);
    layout->addWidget(new FixedDigitsLabel(qText(FanPageTexts::cores(contributor.recordedAverageCores, numbers)),
                                           TextStyles::body(), PulseTheme::mintInk, Qt::AlignTrailing),
                      0, Qt::AlignTop);
    return row;
}

} // namespace

FanResultSection::Shown FanResultSection::add(ReportColumn& column, int firstSpacing, const Inputs& inputs,
                                              Actions actions) {
    const DiagnosticReport& report = inputs.report;
    const DiagnosticCapture& capture = report.capture();
    // This is a local value: whatever runs after this function returns needs its own copy, as the
    // limits group below takes.
    const FanInvestigation investigation = FanInvestigation::analyze(capture);
    const std::string numbers = display::currentNumberLocale();
    const std::string times = date_text::currentTimeLocale();
    Shown shown;
    // Only the first section added gets the caller's spacing; both helpers then switch to the
    // regular one. In a preview the notice takes the first gap and the headline the regular one;
    // without a notice the headline takes the first gap. Adding a section straight to the column
    // would leave this count wrong.
    int gap = firstSpacing;
    const auto add = [&](QWidget* section) {
        column.addSection(section, gap);
        gap = spacing;
    };
    const auto addCard = [&](QWidget* card) {
        column.addCard(card, gap);
        gap = spacing;
    };

    if (capture.isFixture) {
        shown.previewNotice = new report_look::SymbolLine(QStringLiteral("sparkles"), FanPageTexts::previewNotice,
                                                          TextStyles::body(), PulseTheme::mintInk);
        add(shown.previewNotice);
    }
    QFont headlineFont(PulseTheme::palette().displayFont);
    headlineFont.setPixelSize(32);
    headlineFont.setWeight(QFont::DemiBold);
    auto* headline = new TextLine(headlineFont, PulseTheme::ink);
    headline->display(investigation.headline);
    headline->setAccessibleName(qText(investigation.headline));
    add(headline);
    // Wrapped in a leading row so that the pill stays at its own width and does not span the
    // column.
    add(fan_look::leading(new tw::TWStatusPill(qText(FanPageTexts::confidencePill(investigation.confidence)),
                                               tw::TWStatusPill::Tone::warning)));
    auto* recorded = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk);
    recorded->display(FanPageTexts::recordedLine(capture, times));
    add(recorded);

    // NOW: what was measured.
    QBoxLayout* now = nullptr;
    tw::TWCard* nowCard = fan_look::band(FanPageTexts::nowBand, now);
    now->addWidget(fan_look::display(FanPageTexts::duringTitle, 22));
    const QFont body = TextStyles::body();
    now->addWidget(fan_look::evidenceRow(FanPageTexts::averageCPU,
                                         FanPageTexts::cores(investigation.averageCPUCores, numbers), body));
    now->addWidget(fan_look::evidenceRow(FanPageTexts::peakCPU, FanPageTexts::cores(investigation.peakCPUCores, numbers),
                                         body));
    now->addWidget(fan_look::evidenceRow(FanPageTexts::cpuTrend, std::string(rawValue(investigation.cpuTrend)), body));
    now->addWidget(fan_look::evidenceRow(FanPageTexts::peakThermal,
                                         FanPageTexts::thermalState(investigation.peakThermal), body));
    // A capture without any hardware reading simply has no panel here; the processor and thermal
    // rows above do not depend on it.
    if (const HardwareEvidence* hardware = lastHardware(capture)) {
        shown.recordedHardware = new HardwareEvidenceView(*hardware);
        now->addWidget(shown.recordedHardware);
    }
    fan_look::observationNote(now);
    addCard(nowCard);

    // WHY: what explains it and which workloads used the processor.
    QBoxLayout* why = nullptr;
    tw::TWCard* whyCard = fan_look::band(FanPageTexts::whyBand, why);
    shown.whyCard = whyCard;
    line(why, investigation.explanation, body, PulseTheme::ink);
    for (const std::string& link : investigation.evidenceLinks)
        line(why, link, TextStyles::callout(), PulseTheme::ink);
    // The empty case shows one sentence in place of the title, the rows and the coverage line, so
    // no heading stands over an empty list.
    if (investigation.contributors.empty()) {
        line(why, FanPageTexts::noContributors, body, PulseTheme::secondaryInk);
    } else {
        why->addWidget(fan_look::display(FanPageTexts::contributorsTitle, 17));
        // The cast gives both arguments of std::min the same type. Contributors beyond the maximum
        // are dropped from the end, so the order the analysis puts them in decides which ones
        // show; with fewer than the maximum, all of them do.
        const std::size_t rows =
            std::min(investigation.contributors.size(), static_cast<std::size_t>(maximumContributorRows));
        for (std::size_t i = 0; i < rows; ++i) {
            QWidget* row = contributorRow(investigation.contributors[i], investigation.cpuSampleCount, numbers);
            why->addWidget(row);
            // The last row gets a divider too, which parts the list from the coverage line under
            // it.
            why->addWidget(report_look::divider(Qt::Horizontal));
            shown.contributorRows.push_back(row);
        }
        line(why, investigation.workloadCoverage, TextStyles::caption(), PulseTheme::secondaryInk);
    }
    addCard(whyCard);

    // NEXT: what to try, and how this check compares with the one before.
    QBoxLayout* next = nullptr;
    tw::TWCard* nextCard = fan_look::band(FanPageTexts::nextBand, next);
    next->addWidget(fan_look::display(FanPageTexts::nextTitle, 22));
    line(next, investigation.nextCheck, body, PulseTheme::ink);
    // The length the controller will record again, by the same rule.
    const std::string length(enumText(DiagnosisWorkflow::fanCheckLength(capture.duration())));
    // The same length text goes into the visible title and the spoken label, so both announce the
    // same recording.
    shown.recordAnother = fan_look::button(FanPageTexts::recordAnotherTitle(length),
                                           FanPageTexts::recordAnotherLabel(length), true);
    // The column is the connection's context, so the handler goes away with it. The action is
    // captured by value because the click comes after this function has returned, and an empty
    // action makes the button do nothing.
    QObject::connect(shown.recordAnother, &QAbstractButton::clicked, &column,
                     [action = actions.onRecordAnother] { if (action) action(); });
    next->addWidget(fan_look::leading(shown.recordAnother));
    // Both are needed: a baseline without a comparison, or the reverse, draws no block. The card
    // then ends with the record button.
    if (inputs.baseline && inputs.comparison) {
        const DiagnosticCapture& before = inputs.baseline->capture();
        QBoxLayout* block = nullptr;
        shown.comparisonBlock = report_look::column(block, 14);
        line(block, FanPageTexts::comparedWith(before, times), TextStyles::caption(), PulseTheme::secondaryInk);
        line(block, inputs.comparison->title, TextStyles::headline(), PulseTheme::ink);
        line(block, inputs.comparison->detail, TextStyles::callout(), PulseTheme::ink);
        // The earlier capture goes first and this one second, here and in the fan speeds below;
        // swapping them would turn the before/after reading round.
        line(block, FanInvestigation::compareWorkload(before, capture), TextStyles::callout(), PulseTheme::ink);
        line(block, FanInvestigation::compareFanSpeeds(before, capture), TextStyles::callout(), PulseTheme::ink);
        line(block, FanPageTexts::comparisonNote, TextStyles::caption(), PulseTheme::secondaryInk);
        next->addWidget(shown.comparisonBlock);
    }
    addCard(nextCard);

    // How much was measured, and what the evidence cannot show; closed when drawn, and filled when it first
    // opens, so a new result lays out only what shows.
    QBoxLayout* limits = nullptr;
    QWidget* limitsBody = report_look::column(limits, 12);
    limitsBody->setContentsMargins(0, 12, 0, 0);
    shown.limits = new DisclosureGroup(qText(FanPageTexts::limitsTitle), limitsBody);
    shown.limits->toggle()->setFont(body);
    // The filling runs when the group is opened, by which time this function's locals are gone. It
    // therefore holds copies of the coverage text and the analysis, not references to the report
    // or the inputs. The layout is held as a plain pointer, which works because it belongs to the
    // body widget handed to the group above.
    shown.limits->fillWhenFirstOpened([limits, coverage = report.rootCauseAnalysis().coverage, investigation] {
        const QFont callout = TextStyles::callout();
        line(limits, coverage, callout, PulseTheme::secondaryInk);
        // This share and the thermal one below are set against the same total sample count, so the
        // two rows can be compared directly.
        limits->addWidget(fan_look::evidenceRow(
            FanPageTexts::cpuCoverage,
            FanPageTexts::sampleShare(investigation.cpuSampleCount, investigation.sampleCount), callout));
        limits->addWidget(fan_look::evidenceRow(
            FanPageTexts::thermalCoverage,
            FanPageTexts::sampleShare(investigation.thermalSampleCount, investigation.sampleCount), callout));
        limits->addWidget(fan_look::evidenceRow(FanPageTexts::allowanceConstraints,
                                                FanPageTexts::allowance(investigation), callout));
        line(limits, FanPageTexts::thresholdNote, callout, PulseTheme::secondaryInk);
        line(limits, investigation.limitations, callout, PulseTheme::secondaryInk);
    });
    add(shown.limits);

    shown.newCheck = fan_look::button(FanPageTexts::newCheck, FanPageTexts::newCheckLabel, false);
    // The action can be moved here because `actions` is this function's own copy and is not used
    // again afterwards.
    QObject::connect(shown.newCheck, &QAbstractButton::clicked, &column,
                     [action = std::move(actions.onNewCheck)] { if (action) action(); });
    add(fan_look::leading(shown.newCheck));
    return shown;
}

} // namespace pv
