/*
 * Builds a card once, in the constructor, from the responsiveness summary of one capture: a title,
 * the summary's details and a fixed note. It keeps no reference to the capture, so another capture
 * needs a new view.
 */
#include "diagnosis/responsiveness_report_view.hpp"

#include "diagnosis/report_look.hpp"
#include "investigations/app_response_texts.hpp"
#include "kit/tw_card.hpp"
#include "kit/tw_display.hpp"
#include "records/responsiveness_summary.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/text_line.hpp"

#include <QVBoxLayout>

namespace pv {

ResponsivenessReportView::ResponsivenessReportView(const DiagnosticCapture& capture, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new tw::TWCard(padding, this);
    outer->addWidget(card);
    QVBoxLayout* column = card->contentLayout();
    // Stretched to the card's whole width, not left at the content's own.
    column->setAlignment(Qt::Alignment());
    column->setSpacing(spacing);
    column->addWidget(new tw::TWDisplay(qText(AppResponseTexts::cardTitle), std::nullopt, 17, card));
    // A capture without responsiveness evidence is analysed as well; nothing here tests for it.
    const ResponsivenessSummary summary = ResponsivenessSummary::analyze(capture);
    // Kept so that details() can return it; the note below is the same for all captures.
    details_ = report_look::line(column, summary.details, TextStyles::callout(), PulseTheme::palette().foreground);
    report_look::line(column, AppResponseTexts::cardNote, TextStyles::caption(), PulseTheme::secondaryInk);
}

} // namespace pv
