/*
 * Shows the stop journal as one text document and keeps it in step with the model. The constructor
 * lays out the title, the note and the list, fills the list once and then connects model signals
 * to follow(). That compares the journal with what the last build() recorded and rebuilds the
 * whole document only on a difference. The count and newest id recorded by build() are therefore
 * what decides whether a signal costs anything.
 */
#include "live/popovers/process_stop_history_view.hpp"

#include "live/popovers/popover_parts.hpp"
#include "live/stop_history.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

namespace pv {

namespace {

QTextCharFormat characters(const QFont& font, const tw::TWColor& color) {
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color.toQColor());
    return format;
}

// Leading alignment follows the layout direction, so the lines start on the right in a
// right-to-left layout.
QTextBlockFormat block(double topMargin) {
    QTextBlockFormat format;
    format.setTopMargin(topMargin);
    format.setAlignment(Qt::AlignLeading);
    return format;
}

} // namespace

// Keeps a reference to the model, so the model must outlive the popover.
ProcessStopHistoryView::ProcessStopHistoryView(LiveViewModel& live, QWidget* parent)
    : LivePopover(fixedSize, parent), live_(live) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = singleLine(qText(StopHistory::title), TextStyles::title2(QFont::Bold), PulseTheme::ink, this);
    done_ = new VorixButton(qText(StopHistory::done), false, this);
    column->addLayout(popoverHeader(title, done_, qText(StopHistory::done), this));
    auto* note = new TextLine(TextStyles::caption(), PulseTheme::secondaryInk, false, this);
    note->display(StopHistory::note);
    column->addWidget(note);

    // One read-only document: hundreds of entries cost one layout, and any line can be selected and copied.
    list_ = new QTextEdit(this);
    list_->setReadOnly(true);
    // Set after setReadOnly(), which resets these flags itself and would drop the keyboard
    // selection.
    list_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setLineWrapMode(QTextEdit::WidgetWidth);
    list_->document()->setDocumentMargin(0);
    list_->viewport()->setAutoFillBackground(false);
    column->addWidget(list_, 1);

    build();
    // The journal is no published value of the model: the list looks again whenever the model announces a
    // change that comes with journal events (a stop, a pass, a restore or an expiry).
    for (const auto changed : {&LiveViewModel::lifecycleChanged, &LiveViewModel::snapshotChanged,
                               &LiveViewModel::outcomesChanged, &LiveViewModel::performingActionChanged})
        connect(&live_, changed, this, &ProcessStopHistoryView::follow);
}

// Takes the last event of the journal as the newest. The count catches events added or removed,
// and the id catches a different newest event at an equal count, such as one dropped and one added
// between two signals.
void ProcessStopHistoryView::follow() {
    const auto& events = live_.lifecycle().events();
    const std::string newest = events.empty() ? std::string() : events.back().id;
    // Leaving early matters beyond the cost: a rebuild clears the document and with it any text
    // the user has selected.
    if (built_ && events.size() == builtCount_ && newest == builtNewest_) return;
    build();
}

void ProcessStopHistoryView::build() {
    const auto& events = live_.lifecycle().events();
    // Recorded before the early return for an empty list, so an empty journal also counts as built
    // and is not rebuilt on each signal.
    builtCount_ = events.size();
    builtNewest_ = events.empty() ? std::string() : events.back().id;
    built_ = true;

    // Read before clear(), which empties the document and so loses the scroll position.
    const int scrolled = list_->verticalScrollBar()->value();
    QTextDocument* document = list_->document();
    // Clearing also discards the root frame's format, which is why the right margin is set again
    // on each build.
    document->clear();
    // Room between the text and the scroll bar.
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setRightMargin(10);
    document->rootFrame()->setFrameFormat(frame);
    QTextCursor cursor(document);
    const std::vector<StopHistory::Entry> entries = StopHistory::entries(events);
    entries_ = static_cast<int>(entries.size());
    if (entries.empty()) {
        cursor.setBlockFormat(block(0));
        cursor.insertText(qText(StopHistory::empty), characters(TextStyles::theme(), PulseTheme::ink));
        list_->moveCursor(QTextCursor::Start);
        return;
    }
    const QTextCharFormat heading = characters(TextStyles::theme(QFont::Medium), PulseTheme::ink);
    const QTextCharFormat sentence = characters(TextStyles::callout(), PulseTheme::ink);
    const QTextCharFormat path = characters(TextStyles::caption(), PulseTheme::secondaryInk);
    // Groups the insertions into one edit, so the document is laid out once at endEditBlock()
    // instead of after each line. The two calls must stay paired.
    cursor.beginEditBlock();
    bool first = true;
    for (const StopHistory::Entry& entry : entries) {
        // A cleared document still holds one empty block. The first entry formats that block,
        // since inserting another would leave a blank line on top. Each entry fills three blocks,
        // so two entries give six, with 16 above the second heading and 4 between the lines of an
        // entry.
        if (first)
            cursor.setBlockFormat(block(0));
        else
            cursor.insertBlock(block(16));
        first = false;
        cursor.insertText(QString::fromStdString(entry.heading), heading);
        cursor.insertBlock(block(4));
        cursor.insertText(QString::fromStdString(entry.text), sentence);
        cursor.insertBlock(block(4));
        cursor.insertText(QString::fromStdString(entry.executable), path);
    }
    cursor.endEditBlock();
    // The edit's own cursor moved along with the inserted text; at the start it keeps the newest in view.
    list_->moveCursor(QTextCursor::Start);
    // Comes after moveCursor(), which scrolls to the start and would undo it. The scroll bar
    // limits the value to its range, so an old offset beyond the end of a shorter list is
    // harmless.
    list_->verticalScrollBar()->setValue(scrolled);
}

} // namespace pv
