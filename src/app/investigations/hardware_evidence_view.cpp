/*
 * Builds a column of text lines from one hardware reading and updates it in place when another
 * arrives. The constructor fills its labels through the same display call that later updates use,
 * so both follow one path. display takes its wording from FanPageTexts::hardwareLines and adds or
 * removes fan labels to match, while lines reads the text back from the widgets.
 */
#include "investigations/hardware_evidence_view.hpp"

#include "diagnosis/report_look.hpp"
#include "investigations/fan_page_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "widgets/fixed_digits_label.hpp"
#include "widgets/text_line.hpp"

#include <QVBoxLayout>

namespace pv {

HardwareEvidenceView::HardwareEvidenceView(const HardwareEvidence& hardware, QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    title_ = report_look::line(layout_, FanPageTexts::measuredHardware, TextStyles::headline(), PulseTheme::ink);
    fanNote_ = report_look::line(layout_, {}, TextStyles::body(), PulseTheme::ink);
    cpu_ = report_look::line(layout_, {}, TextStyles::body(), PulseTheme::ink);
    gpu_ = report_look::line(layout_, {}, TextStyles::body(), PulseTheme::ink);
    source_ = report_look::line(layout_, {}, TextStyles::caption(), report_look::secondary());
    display(hardware);
}

void HardwareEvidenceView::display(const HardwareEvidence& hardware) {
    const FanPageTexts::HardwareLines lines = FanPageTexts::hardwareLines(hardware);
    const std::size_t readings = lines.fanReadings ? lines.fans.size() : 0;
    while (fanReadings_.size() > readings) {
        // Deleting the label also takes it out of the layout. Going from three readings to one
        // drops the last two labels and reuses the first.
        delete fanReadings_.back();
        fanReadings_.pop_back();
    }
    // Readings go where the note stands, in the driver's order.
    while (fanReadings_.size() < readings) {
        auto* reading = new FixedDigitsLabel({}, TextStyles::body(), PulseTheme::ink, Qt::AlignLeading, this);
        // Inserting just before cpu_ puts each new label after the earlier ones, matching the
        // order of fanReadings_.
        layout_->insertWidget(layout_->indexOf(cpu_), reading);
        fanReadings_.push_back(reading);
    }
    for (std::size_t i = 0; i < readings; ++i)
        fanReadings_[i]->setText(qText(lines.fans[i]));
    // Without readings the first entry of fans is the note, so the list must not be empty then.
    fanNote_->display(lines.fanReadings ? std::string_view() : std::string_view(lines.fans.front()), !lines.fanReadings);
    cpu_->display(lines.cpu);
    gpu_->display(lines.gpu);
    source_->display(lines.source);
}

QStringList HardwareEvidenceView::lines() const {
    QStringList out{title_->text()};
    if (!fanNote_->isHidden()) out << fanNote_->text();
    for (const FixedDigitsLabel* reading : fanReadings_)
        out << reading->text();
    out << cpu_->text() << gpu_->text() << source_->text();
    return out;
}

} // namespace pv
