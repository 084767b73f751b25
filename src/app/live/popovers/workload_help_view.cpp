/*
 * Fills a fixed-size popover with help text, built once in the constructor and not updated
 * afterwards. Each item of WorkloadHelp::entries becomes a heading-over-body box made by entry,
 * and the boxes share one scrolling column. The title and the done button sit outside that column,
 * so they stay in place while the text scrolls.
 */
#include "live/popovers/workload_help_view.hpp"

#include "live/popovers/popover_parts.hpp"
#include "live/workload_help.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

namespace pv {

namespace {
} // namespace

WorkloadHelpView::WorkloadHelpView(QWidget* parent) : LivePopover(fixedSize, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = singleLine(qText(WorkloadHelp::title), TextStyles::title2(QFont::Bold), PulseTheme::ink, this);
    done_ = new VorixButton(qText(WorkloadHelp::done), false, this);
    column->addLayout(popoverHeader(title, done_, qText(WorkloadHelp::done), this));

    auto* entries = new QWidget;
    auto* list = new QVBoxLayout(entries);
    // Room between the text and the scroll bar.
    list->setContentsMargins(0, 0, 10, 0);
    list->setSpacing(18);
    for (const WorkloadHelp::Entry& e : WorkloadHelp::entries)
        list->addWidget(entry(qText(e.heading), qText(e.body)));
    // When the entries are shorter than the visible area, this takes the spare height instead of
    // spreading them apart.
    list->addStretch(1);
    scroll_ = verticalScrollArea(entries, this);
    column->addWidget(scroll_, 1);
}

// The returned box has no parent yet; adding it to the list layout places it under the scrolled
// widget, which then owns it.
QWidget* WorkloadHelpView::entry(const QString& heading, const QString& body) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new TextLine(TextStyles::headline(), PulseTheme::ink, false, box);
    title->display(heading);
    auto* text = new TextLine(TextStyles::callout(), PulseTheme::secondaryInk, false, box);
    text->display(body);
    column->addWidget(title);
    column->addWidget(text);
    return box;
}

} // namespace pv
