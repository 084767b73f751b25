/*
 * Builds a card with an editable question and a row of round buttons, one for each entry of
 * allAssistants(). The question starts as a text made from the product and its address. A click
 * reads the box as it is then, has urlAsking() put the text into that assistant's address and
 * hands the result to twOpenURL(). The card keeps no other copy of the question, so the box is the
 * only source of what is asked.
 */
#include "footer/tw_ask_ai.hpp"

#include "footer/tw_form_pieces.hpp"
#include "footer/tw_url_opener.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"
#include "marks/tw_assistant_mark.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

namespace {

// The heading's tile: three small stars on the soft brand colour.
class SparklesTile : public QWidget {
public:
    explicit SparklesTile(QWidget* parent) : QWidget(parent) { setFixedSize(26, 26); }

protected:
    void paintEvent(QPaintEvent*) override {
        const TWPalette palette = paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.brandSoft.toQColor());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // The 12 px symbol sits in the middle of the 26 px tile, with 7 px on each side.
        TWSymbols::paint(painter, QRectF(7, 7, 12, 12), QStringLiteral("sparkles"), palette.brand.toQColor());
    }
};

} // namespace

TWAssistantButton::TWAssistantButton(TWAssistant assistant, QWidget* parent) : QAbstractButton(parent), assistant_(assistant) {
    // The button shows only a mark, so this name, such as "Ask Claude", is what the tooltip and
    // assistive technology have to go by.
    const QString name = QStringLiteral("Ask ") + rawValue(assistant);
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
}

bool TWAssistantButton::hitButton(const QPoint& position) const {
    // Only the circle takes clicks. The point (2, 2) lies inside the square widget but about 25 px
    // from its centre, beyond the radius of 20, so it does not count.
    return QLineF(QPointF(position), QRectF(rect()).center()).length() <= 20;
}

void TWAssistantButton::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette.background.toQColor());
    painter.setPen(QPen(palette.border.toQColor(), 1));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.foreground.toQColor());
    QPainterPath mark = TWAssistantMark(assistant_).path(QRectF(11, 11, 18, 18));
    // With the odd-even rule, a shape nested inside another one is left open and shows the
    // button's background, whichever way the outlines run.
    mark.setFillRule(Qt::OddEvenFill);
    painter.drawPath(mark);
}

TWAskAI::TWAskAI(const QString& product, const QString& url, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new SparklesTile(this), 0, Qt::AlignVCenter);
    heading->addWidget(new TWLabel(QStringLiteral("Ask AI about ") + product, TWTextStyle(TWFace::sans, 14).withWeight(QFont::Medium), this),
                       1, Qt::AlignVCenter);
    column->addLayout(heading);

    question_ = new TWTextArea(2, 5);
    question_->setPlaceholderText(QStringLiteral("Your question"));
    question_->setAccessibleName(QStringLiteral("Question for the assistant"));
    question_->setPlainText(assistantQuestion(product, url));
    column->addWidget(new TWFieldFrame(question_, false, this));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const TWAssistant assistant : allAssistants()) {
        auto* button = new TWAssistantButton(assistant, this);
        // The assistant is captured by value because the loop variable is gone by the time of the
        // click; the question is read inside the handler so that edits are included.
        connect(button, &QAbstractButton::clicked, this,
                [this, assistant] { twOpenURL(urlAsking(assistant, question_->toPlainText())); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        // The card, as parent, owns the buttons; this list only points to them, in the order of
        // allAssistants().
        buttons_.push_back(button);
    }
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(new TWLabel(QStringLiteral("Opens in your browser"), TWTextStyle(TWFace::sans, 11).muted(), this), 0, Qt::AlignVCenter);
    column->addLayout(row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TWAskAI::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette.card.toQColor());
    painter.setPen(QPen(palette.hairline.toQColor(), 1));
    const double r = palette.radius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace tw
