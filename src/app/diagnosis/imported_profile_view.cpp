/*
 * Lays out one imported profile as a sheet of text lines above and below a scrolling, read-only
 * text document. The constructor does all the work: it writes each thread into the document as a
 * run of blocks, one per line, followed by a ruler block, and notes in threadBlocks_ where the run
 * starts and how long it is. threadLines later uses those notes to read the shown text back from
 * the document, so the block numbers must not shift after construction.
 */
#include "diagnosis/imported_profile_view.hpp"

#include "diagnosis/report_look.hpp"
#include "exchange/profile_sheet_texts.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/text_line.hpp"

#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pv {

ImportedProfileView::ImportedProfileView(const ImportedProfile& profile, QWidget* parent)
    : QDialog(parent), profileId_(profile.id) {
    pulseTheme(this);
    setWindowTitle(qText(ProfileSheetTexts::title));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(idealWidth, idealHeight);
    const tw::TWColor secondary = report_look::secondary();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    auto* title = new TextLine(TextStyles::title2(QFont::Bold), PulseTheme::ink);
    title->display(ProfileSheetTexts::title);
    header->addWidget(title, 1);
    done_ = new VorixButton(qText(ProfileSheetTexts::done), false);
    connect(done_, &VorixButton::clicked, this, &QDialog::accept);
    header->addWidget(done_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    format_ =
        report_look::line(layout, ProfileSheetTexts::formatLine(profile), TextStyles::callout(), secondary);
    timestamp_ = report_look::line(layout, ProfileSheetTexts::timestampLine(profile), TextStyles::caption(),
                                   secondary);
    report_look::line(layout, profile.limitation, TextStyles::callout(), PulseTheme::ink);
    // missingMain_ stays null when a main thread is found, and the layout then has no line for it.
    if (!ProfileSheetTexts::hasMainThread(profile))
        missingMain_ = report_look::line(layout, ProfileSheetTexts::missingMainThread, TextStyles::body(),
                                         PulseTheme::amber);

    threads_ = new QTextEdit;
    threads_->setReadOnly(true);
    // Set after setReadOnly, which picks interaction flags of its own; in the other order,
    // selecting by keyboard would be lost.
    threads_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    threads_->setFrameShape(QFrame::NoFrame);
    threads_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the text width, and so the wrapping, the same for few
    // threads or many.
    threads_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = threads_->palette();
    colours.setColor(QPalette::Base, PulseTheme::fog.toQColor());
    colours.setColor(QPalette::Text, PulseTheme::ink.toQColor());
    threads_->setPalette(colours);
    QTextDocument* document = threads_->document();
    document->setDocumentMargin(0);
    QTextCursor cursor(document);
    // A new document already holds one empty block. The first line formats that block instead of
    // inserting another, which would leave a blank line on top and push the block numbers up by
    // one.
    bool firstBlock = true;
    // One block per line: `space` above it, in `font` and `color`; a ruler under the last line of a thread.
    const auto addLine = [&](const QString& text, const QFont& font, const tw::TWColor& color, int space) {
        QTextBlockFormat block;
        block.setTopMargin(space);
        QTextCharFormat characters;
        characters.setFont(font);
        characters.setForeground(color.toQColor());
        if (firstBlock)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        firstBlock = false;
        // Set anew for each line, since the cursor would otherwise go on in the font and colour of
        // the line before.
        cursor.setCharFormat(characters);
        cursor.insertText(text);
    };
    const QFont stackFont = TextStyles::monospaced(TextStyles::captionPixels);
    for (const ImportedThread& thread : profile.threads) {
        // The block count before an insertion is the number the next block will get. A first
        // thread with three stacks fills blocks 0 to 4 and its divider is block 5, so the count is
        // 6 and the second thread starts at 6. The untouched document already counts 1, hence the
        // separate case for 0.
        const int first = firstBlock ? 0 : document->blockCount();
        addLine(qText(thread.name), TextStyles::headline(), PulseTheme::ink, first == 0 ? 0 : threadSpacing);
        addLine(qText(thread.interpretation()), TextStyles::callout(), PulseTheme::ink, 8);
        // The name and the reading are already in; each stack adds one more. The divider is not
        // counted, so threadLines leaves it out.
        int lines = 2;
        for (const StackObservation* stack : ProfileSheetTexts::heaviestStacks(thread)) {
            addLine(qText(ProfileSheetTexts::stackLine(*stack, thread.unit)), stackFont, PulseTheme::ink, 8);
            ++lines;
        }
        // The thread's divider: a ruler on an empty block of its own, between this thread and the next.
        QTextBlockFormat divider;
        divider.setTopMargin(8);
        divider.setLineHeight(1, QTextBlockFormat::FixedHeight);
        divider.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                            QTextLength(QTextLength::PercentageLength, 100));
        cursor.insertBlock(divider);
        threadBlocks_.push_back({first, lines});
    }
    // Insertions can carry the edit's own cursor along with the text; this makes the list open at
    // its first thread.
    threads_->moveCursor(QTextCursor::Start);
    // The only stretch in the column: the list takes the spare height while the lines around it
    // keep theirs.
    layout->addWidget(threads_, 1);

    report_look::line(layout, ProfileSheetTexts::closingInstruction, TextStyles::caption(), secondary);
}

// Reads from the document, not from the profile, which the sheet does not keep. A profile without
// threads gives an empty list.
QList<QStringList> ImportedProfileView::threadLines() const {
    QList<QStringList> out;
    const QTextDocument* document = threads_->document();
    for (const auto& [first, count] : threadBlocks_) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << document->findBlockByNumber(first + i).text();
        out << lines;
    }
    return out;
}

} // namespace pv
