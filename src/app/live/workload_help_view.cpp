/*
 * Builds a fixed-size popover in its constructor: a title and a done button stay in place above a
 * scrolling list, which gets one heading and body block per entry of the help table.
 */
#include "live/workload_help_view.hpp"

#include "live/popover_parts.hpp"
#include "live/workload_help.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pv {

namespace {
// The length is passed along because a string_view need not end in a null byte.
QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
} // namespace

WorkloadHelpView::WorkloadHelpView(QWidget* parent) : LivePopover(fixedSize, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* title = new QLabel(text(WorkloadHelp::title), this);
    title->setFont(TextStyles::title2(QFont::Bold));
    tintText(title, PulseTheme::ink);
    done_ = new VorixButton(text(WorkloadHelp::done), false, this);
    column->addLayout(popoverHeader(title, done_, text(WorkloadHelp::done), this));

    auto* entries = new QWidget;
    auto* list = new QVBoxLayout(entries);
    // Room between the text and the scroll bar.
    list->setContentsMargins(0, 0, 10, 0);
    list->setSpacing(18);
    for (const WorkloadHelp::Entry& e : WorkloadHelp::entries)
        list->addWidget(entry(text(e.heading), text(e.body)));
    // Takes up spare height, so a list shorter than the scroll area stays packed at the top.
    list->addStretch(1);
    scroll_ = verticalScrollArea(entries, this);
    column->addWidget(scroll_, 1);
}

// The box starts without a parent; the caller must add it to a layout, which hands it to that
// layout's widget.
QWidget* WorkloadHelpView::entry(const QString& heading, const QString& body) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Tighter than the 18 between entries, so a heading reads with its own body.
    column->setSpacing(5);
    auto* title = wrappingLabel(heading, TextStyles::headline(), PulseTheme::ink, box);
    column->addWidget(title);
    column->addWidget(wrappingLabel(body, TextStyles::callout(), PulseTheme::secondaryInk, box));
    return box;
}

} // namespace pv
