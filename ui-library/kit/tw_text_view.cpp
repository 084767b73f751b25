#include "kit/tw_text_view.hpp"

#include "kit/tw_theme.hpp"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <cmath>

namespace tw {

TWTextView::TWTextView(QWidget* parent) : QWidget(parent) {
    document_.setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void TWTextView::setTextAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    invalidate();
}

const QTextDocument& TWTextView::document() const {
    const TWPalette palette = paletteOf(this);
    if (builtFor_ != palette) {
        document_.clear();
        build(document_, palette);
        QTextCursor cursor(&document_);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(alignment_);
        cursor.mergeBlockFormat(block);
        builtFor_ = palette;
    }
    return document_;
}

void TWTextView::invalidate() {
    builtFor_.reset();
    updateGeometry();
    update();
}

int TWTextView::heightForWidth(int width) const {
    auto& doc = const_cast<QTextDocument&>(document());
    doc.setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(doc.size().height()));
}

double TWTextView::firstBaseline(int width) const {
    auto& doc = const_cast<QTextDocument&>(document());
    doc.setTextWidth(std::max(1, width));
    const QTextBlock block = doc.firstBlock();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return 0;
    const QTextLine line = layout->lineAt(0);
    return doc.documentLayout()->blockBoundingRect(block).top() + line.y() + line.ascent();
}

QSize TWTextView::sizeHint() const {
    auto& doc = const_cast<QTextDocument&>(document());
    doc.setTextWidth(-1);
    const int width = static_cast<int>(std::ceil(doc.idealWidth()));
    return {width, heightForWidth(width)};
}

QSize TWTextView::minimumSizeHint() const {
    // Wrapping lets the view narrow to its widest word. The height given here is one line's: layouts ask
    // heightForWidth for the real height at the width they give, so the text is never cut.
    auto& doc = const_cast<QTextDocument&>(document());
    doc.setTextWidth(1);
    const int width = static_cast<int>(std::ceil(doc.idealWidth()));
    doc.setTextWidth(-1);
    return {width, static_cast<int>(std::ceil(doc.size().height()))};
}

void TWTextView::paintEvent(QPaintEvent*) {
    auto& doc = const_cast<QTextDocument&>(document());
    doc.setTextWidth(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    // Colours come from the document's formats, never from the widget's palette.
    context.palette.setColor(QPalette::Text, Qt::transparent);
    doc.documentLayout()->draw(&painter, context);
}

bool TWTextView::event(QEvent* event) {
    // A new parent may bring another palette, and with it other fonts and sizes.
    if (event->type() == QEvent::ParentChange) invalidate();
    return QWidget::event(event);
}

} // namespace tw
