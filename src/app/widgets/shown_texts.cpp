/*
 * Collects the texts readable below a root widget, depth first, with a widget's own text ahead of
 * its descendants'. Known types are asked directly, others through a `segments` or `text`
 * property. The root's own text is not included.
 */
#include "widgets/shown_texts.hpp"

#include "kit/tw_display.hpp"
#include "kit/tw_eyebrow.hpp"
#include "kit/tw_status_pill.hpp"

#include <QComboBox>
#include <QLabel>
#include <QVariant>

namespace pv {

namespace {

void collect(const QWidget* root, const QWidget* within, QStringList& out) {
    // Children in creation order follow the page from top to bottom within each section.
    for (const QObject* child : within->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        // Visibility is judged relative to root, so a page that is itself off screen can still be
        // read. Skipping a hidden widget skips all it contains.
        if (!widget || !widget->isVisibleTo(root)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->text().isEmpty()) out << label->text();
        } else if (const auto* display = dynamic_cast<const tw::TWDisplay*>(widget)) {
            out << display->text();
        } else if (const auto* eyebrow = dynamic_cast<const tw::TWEyebrow*>(widget)) {
            out << eyebrow->text();
        } else if (const auto* pill = dynamic_cast<const tw::TWStatusPill*>(widget)) {
            out << pill->text();
        } else if (const auto* picker = qobject_cast<const QComboBox*>(widget)) {
            out << picker->currentText();
        } else if (const QVariant segments = widget->property("segments"); segments.isValid()) {
            // Adds every segment, not just the chosen one. SegmentedPicker is read this way.
            out << segments.toStringList();
        } else if (const QVariant text = widget->property("text"); text.isValid()) {
            // FixedDigitsLabel, Qt's buttons and line edits are read here, by property name.
            out << text.toString();
        }
        collect(root, widget, out);
    }
}

} // namespace

QStringList shownTexts(const QWidget* root) {
    QStringList out;
    if (root) collect(root, root, out);
    return out;
}

} // namespace pv
