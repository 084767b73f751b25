/*
 * Shows a help bubble under a hovered element, painted by a see-through child that covers the
 * whole container. A VisibleHelp filter on the element turns its enter, leave and hide events into
 * show() and clear() on the overlay that HelpOverlay::of() finds at that moment. The overlay keeps
 * just the element, the text and the side; the frame is worked out from the element's present
 * position at each paint, so after a move a repaint is enough. To learn of moves, it filters the
 * events of the element and of its ancestors below the container.
 */
#include "widgets/help_overlay.hpp"

#include "kit/tw_fonts.hpp"
#include "kit/tw_shadow.hpp"
#include "theme/pulse_theme.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace pv {

namespace {

constexpr double horizontalInset = 14;
constexpr double verticalInset = 12;
constexpr double cornerRadius = 10;
constexpr double lineSpacing = 3;
constexpr int textPixels = 12;

const tw::TWShadow bubbleShadow{12, 0.5, QPointF(0, 5)};

// The bubble's text laid out at `width` (insets excluded).
void layOut(QTextDocument& document, const QString& text, const QFont& font, double width) {
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option(Qt::AlignLeading | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    // The text is escaped, so a < in it shows as typed. Colour and text go in through one arg()
    // call, which leaves a %2 or %3 inside the text alone. The line height comes to 12 + 3 + 2 =
    // 17 px.
    document.setHtml(QStringLiteral("<div style=\"line-height: %1px; color: %2\">%3</div>")
                         .arg(textPixels + lineSpacing + 2)
                         .arg(PulseTheme::secondaryInk.toQColor().name(), text.toHtmlEscaped()));
    // A container 40 wide gives a bubble of 16 and a text width of 16 - 28 = -12. It is held at 0,
    // since QTextDocument uses -1 for text without a width limit.
    document.setTextWidth(std::max(0.0, width));
}

} // namespace

double HelpBubbleGeometry::width(double containerWidth) {
    // A container 400 wide gives 270, one 200 wide gives 176, and one of 24 or less gives 0.
    return std::clamp(containerWidth - 2 * margin, 0.0, maximumWidth);
}

QPointF HelpBubbleGeometry::origin(double containerWidth, const QRectF& bounds, bool leading) {
    const double w = width(containerWidth);
    double x = leading ? bounds.left() : bounds.right() - w;
    // In a container 400 wide, an element starting at 200 would put a bubble of 270 past the edge,
    // so x is pulled back to 400 - 270 - 12 = 118. The left margin is applied afterwards and wins
    // where both cannot hold.
    x = std::min(x, containerWidth - w - margin);
    x = std::max(x, margin);
    return {x, bounds.bottom() + gap};
}

HelpOverlay::HelpOverlay(QWidget* container) : QWidget(container) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName({});
    // This filter stays for good: through it the overlay learns of the container's resizes and of
    // children added later.
    container->installEventFilter(this);
    setGeometry(container->rect());
    raise();
    // Qualified, because the three-argument show() of this class hides QWidget's. A child made
    // after its parent is on screen stays hidden until it is shown.
    QWidget::show();
}

// Starts at `widget` itself and looks at direct children only, so the innermost container with an
// overlay answers.
HelpOverlay* HelpOverlay::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* overlay = w->findChild<HelpOverlay*>(QString(), Qt::FindDirectChildrenOnly)) return overlay;
    return nullptr;
}

// Stops short of the container, whose filter belongs to the constructor: removing it here would
// end the resizing and raising.
void HelpOverlay::follow(QWidget* widget, bool on) {
    // The bubble moves with the element and with every ancestor up to the container.
    for (QWidget* w = widget; w && w != parentWidget(); w = w->parentWidget()) {
        if (on) w->installEventFilter(this);
        else w->removeEventFilter(this);
    }
}

void HelpOverlay::show(QWidget* element, const QString& text, bool leading) {
    // Has to run before element_ changes, since element_ is the only record of which chain carries
    // the filters.
    if (element_ && element_ != element) follow(element_, false);
    element_ = element;
    text_ = text;
    leading_ = leading;
    // Also runs when the same element reports again; Qt does not call a filter twice for being
    // installed twice.
    follow(element, true);
    raise();
    update();
}

void HelpOverlay::clear(QWidget* element) {
    // A late report from an element already replaced must not take the new bubble away.
    if (element_ != element) return;
    follow(element_, false);
    element_.clear();
    text_.clear();
    update();
}

QFont HelpOverlay::bubbleFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(textPixels);
    font.setWeight(QFont::Medium);
    return font;
}

QRectF HelpOverlay::bubbleFrame() const {
    // The QPointer turns null when the element is destroyed. The empty frame then makes
    // paintEvent() draw nothing.
    if (!element_ || !element_->isVisible()) return {};
    const double containerWidth = parentWidget()->width();
    const double w = HelpBubbleGeometry::width(containerWidth);
    const QRectF bounds(element_->mapTo(parentWidget(), QPoint(0, 0)), element_->size());
    QTextDocument document;
    // Measured at the width paintEvent() lays the text out in, 270 - 28 = 242 for a full bubble,
    // so the height matches the lines drawn.
    layOut(document, text_, bubbleFont(), w - 2 * horizontalInset);
    return {HelpBubbleGeometry::origin(containerWidth, bounds, leading_),
            QSizeF(w, document.size().height() + 2 * verticalInset)};
}

bool HelpOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A new child is stacked on top of its siblings and would cover the bubble.
        if (event->type() == QEvent::ChildAdded) raise();
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize: update(); break;
    case QEvent::Hide:
        // The element or one of its ancestors went off screen: no bubble outlives its element.
        clear(element_);
        break;
    default: break;
    }
    return false;
}

void HelpOverlay::paintEvent(QPaintEvent*) {
    const QRectF frame = bubbleFrame();
    if (frame.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    bubbleShadow.paint(painter, frame, cornerRadius);
    QPainterPath shape;
    shape.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(shape, PulseTheme::helpFill.toQColor());
    painter.setPen(QPen(PulseTheme::mintInk.opacity(0.28).toQColor(), 1));
    painter.drawPath(shape);
    QTextDocument document;
    layOut(document, text_, bubbleFont(), frame.width() - 2 * horizontalInset);
    painter.translate(frame.left() + horizontalInset, frame.top() + verticalInset);
    document.drawContents(&painter);
}

namespace {

// Reports the element's hover to the overlay above it.
class VisibleHelp : public QObject {
public:
    static constexpr const char* objectName_ = "pv-visible-help";

    VisibleHelp(QWidget* element, QString text, bool leading)
        : QObject(element), text_(std::move(text)), leading_(leading) {
        setObjectName(QString::fromLatin1(objectName_));
        element->setToolTip(text_);
        element->setAttribute(Qt::WA_Hover);
        element->installEventFilter(this);
    }
    // Replacing the help while its bubble shows takes that bubble down; the new text appears at
    // the next Enter.
    ~VisibleHelp() override {
        if (auto* element = qobject_cast<QWidget*>(parent()))
            if (auto* overlay = HelpOverlay::of(element)) overlay->clear(element);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* element = qobject_cast<QWidget*>(watched);
        if (!element) return false;
        switch (event->type()) {
        case QEvent::Enter:
            if (auto* overlay = HelpOverlay::of(element)) overlay->show(element, text_, leading_);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            if (auto* overlay = HelpOverlay::of(element)) overlay->clear(element);
            break;
        case QEvent::ToolTip:
            // One help per hover: where the page draws the bubble, the desktop's tooltip stays away; the
            // tooltip text stays set, for assistive technology and for pages without a bubble.
            return HelpOverlay::of(element) != nullptr;
        default: break;
        }
        return false;
    }

private:
    QString text_;
    bool leading_;
};

} // namespace

void visibleHelp(QWidget* element, const QString& text, bool leading) {
    // A later help replaces the earlier one, so an element whose help follows its state keeps one bubble.
    for (QObject* earlier : element->findChildren<QObject*>(QString::fromLatin1(VisibleHelp::objectName_),
                                                            Qt::FindDirectChildrenOnly))
        delete earlier;
    // Made after the loop, which would otherwise delete it by its object name. The element owns it
    // as its QObject parent.
    new VisibleHelp(element, text, leading);
}

} // namespace pv
