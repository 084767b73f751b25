/*
 * Lays out one agent card ahead of time, so that painting only replays stored positions. Both
 * setTile and resizeEvent lead to rebuild, which makes the card for the current size, brings the
 * link button in line with it and calls lay. There layAt is tried at falling scales until the rows
 * fit, and the accepted try fills texts_, dot_ and icon_, which paintEvent and drawnTexts read
 * later. The link button has to be created or removed before the layout, because layAt measures it
 * as a row of its own.
 */
#include "agents/agent_tile_view.hpp"

#include "agents/fitted_text.hpp"
#include "theme/process_icon.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pv {

namespace {

// Measures of a 320 x 200 card; each is multiplied by the card's scale.
constexpr double padding = 18;
// Also the gap between facts that stand side by side.
constexpr double stackSpacing = 10;
constexpr double headerSpacing = 8;
constexpr double dotSide = 10;
constexpr double iconSide = 28;
constexpr double factsStackedSpacing = 3;
// Between the figures: RAM and PID keep the default spacing, CPU at least this gap.
constexpr double figureSpacing = 8;
constexpr double figureGap = 2;

// Font sizes and how far each text may shrink before it is cut short.
constexpr double headerPixels = 11;
constexpr double namePixels = 22;
constexpr double workspacePixels = 11;
constexpr double captionPixels = 9;
constexpr double requestPixels = 15;
constexpr double evidencePixels = 11;
constexpr double factPixels = 9;
constexpr double figurePixels = 11;
constexpr double linkPixels = 10;
constexpr double shrinkToText = 0.7;
constexpr double shrinkToFacts = 0.65;
constexpr double shrinkToFigures = 0.55;
// How far a card too short for its rows draws them smaller (six steps of 5 %, to 70 %).
constexpr double tightenStep = 0.05;
constexpr int tightenSteps = 6;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The monospaced face of the card's labels, and the theme's face for its prose (the name, the request).
QFont mono(QFont::Weight weight, double letterSpacing = 0) {
    // The body size is only a starting value: the layout passes the real, scaled pixel size to
    // FittedText, and linkFont sets its own.
    QFont font = TextStyles::monospaced(TextStyles::bodyPixels, weight);
    if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}
QFont prose(QFont::Weight weight) {
    return TextStyles::theme(weight, TextStyles::bodyPixels);
}

QFont linkFont(double scale) {
    QFont font = mono(QFont::DemiBold);
    font.setPixelSize(FittedText::pixelSize(linkPixels * scale));
    return font;
}

} // namespace

AgentTileLinkButton::AgentTileLinkButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Measures with the font set on the button, so layAt has to set the scaled font before it asks.
// Fractions are rounded up and two pixels added, so an advance of 81.3 gives a width of 84.
QSize AgentTileLinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height()))};
}

void AgentTileLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont face = font();
    // Focus underlines as well as hovering, so someone moving by keyboard sees which link is
    // active.
    face.setUnderline(hovering_ || hasFocus());
    painter.setFont(face);
    painter.setPen(PulseTheme::ink.opacity(isDown() ? 0.7 : 1).toQColor());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void AgentTileLinkButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AgentTileLinkButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

AgentTileView::AgentTileView(std::function<void(const AgentWallTile&)> onLink, QWidget* parent)
    : QWidget(parent), onLink_(std::move(onLink)) {}

QColor AgentTileView::color(AgentWallActivity activity) {
    // There is no default branch: the amber cases are listed by name, so a compiler that checks
    // switches can point out a new activity that was not considered here.
    switch (activity) {
    case AgentWallActivity::working: return PulseTheme::mintInk.toQColor();
    case AgentWallActivity::failed: return PulseTheme::coral.toQColor();
    case AgentWallActivity::waiting:
    case AgentWallActivity::rateLimited:
    case AgentWallActivity::stopped:
    case AgentWallActivity::unavailable: break;
    }
    return PulseTheme::amber.toQColor();
}

void AgentTileView::setTile(const AgentWallTile& tile, Date now) {
    // The tile is stored even when rebuild then finds nothing new to draw, so a press on the link
    // button hands over the latest one.
    tile_ = tile;
    now_ = now;
    rebuild();
}

void AgentTileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can come before the first setTile, and rebuild reads the tile without a check.
    if (tile_) rebuild();
}

void AgentTileView::rebuild() {
    AgentTileCard card = AgentTileCard::make(*tile_, width(), height(), now_);
    // Equal content at an equal size keeps the layout and skips the repaint. The size is compared
    // too, because the positions depend on it even when the card comes out the same.
    if (laidSize_ && *laidSize_ == size() && card == card_) return;
    laidSize_ = size();
    card_ = std::move(card);
    setAccessibleName(qs(card_.spokenLabel));
    setToolTip(qs(card_.hoverHelp));
    if (card_.linkButton) {
        if (!link_) {
            link_ = new AgentTileLinkButton(this);
            // The handler reads tile_ at the moment of the press, so the button needs no new
            // connection when the tile changes.
            connect(link_, &QAbstractButton::clicked, this, [this] {
                if (onLink_ && tile_) onLink_(*tile_);
            });
        }
        link_->setText(qs(*card_.linkButton));
        link_->setAccessibleName(qs(card_.linkSpokenLabel));
        link_->show();
    } else if (link_) {
        delete link_;
        // layAt and linkButton() take a non-null pointer to mean that the button is shown, so it
        // must not outlive the widget.
        link_ = nullptr;
    }
    lay();
    update();
}

void AgentTileView::lay() {
    // A card too short for its rows at its scale draws them smaller, down to a step, rather than past its
    // bottom edge.
    // The rows' height follows the scale closely, so the first try at the card's scale tells how many steps
    // to skip.
    double needed = 1;
    // With 160 pixels of room for rows of 200, the first try sets needed to 0.8; steps 1 to 3
    // (0.95, 0.90, 0.85) are skipped and step 4 is tried. The 1e-9 keeps a rounding error from
    // skipping a step that matches exactly. Step 6 is never skipped and accepts whatever it gets,
    // which ends the loop.
    for (int step = 0;; ++step) {
        const double factor = 1 - step * tightenStep;
        if (factor > needed + 1e-9 && step < tightenSteps) continue;
        if (layAt(card_.scale * factor, step >= tightenSteps, step == 0 ? &needed : nullptr)) return;
    }
}

// Works in two passes: it first collects the rows with their heights, then places them from the
// top once their sum is known to be acceptable. On a 320 x 200 card at scale 1 the rows get 320 -
// 36 = 284 pixels of width and 164 of height.
bool AgentTileView::layAt(double s, bool last, double* needed) {
    texts_.clear();
    const double inner = std::max(0.0, width() - 2 * padding * s);
    const QColor tint = color(card_.activity);
    const QColor ink = PulseTheme::ink.toQColor();
    const QColor secondary = PulseTheme::secondaryInk.toQColor();

    // The stack's items, each a height and a way to place it at a top edge.
    struct Item {
        double height;
        // Empty for a flexible gap, which gets its height only when the spare room is shared out.
        std::function<void(double top)> place;
    };
    std::vector<Item> items;
    const auto gap = [] { return Item{0, {}}; };
    const auto line = [&](const FittedText& fitted, const QColor& colour, double left = 0) {
        // Everything is captured by value, since the fitted text is usually a temporary that is
        // gone by the time the row is placed.
        return Item{fitted.height(), [this, fitted, colour, s, left](double top) {
                        double y = top;
                        for (int i = 0; i < fitted.lines.size(); ++i) {
                            texts_.push_back({QPointF(padding * s + left, y), fitted, i, colour});
                            y += fitted.lineHeight;
                        }
                    }};
    };

    // Header: the dot, the activity in capitals, and the application's icon at the trailing edge.
    {
        // Room is kept for the icon only when there is one: at scale 1 the header text gets 284 -
        // 10 - 8 - 36 = 230 pixels beside an icon, and 266 without.
        const double iconRoom = card_.appPath ? iconSide * s + headerSpacing * s : 0;
        const FittedText header = FittedText::fit(qs(card_.header), mono(QFont::Bold, 1.2), headerPixels * s, 1,
                                                  std::max(0.0, inner - dotSide * s - headerSpacing * s - iconRoom));
        // The tallest of the three sets the row, and each part is then centred in it on its own.
        const double rowHeight = std::max({dotSide * s, header.lineHeight, card_.appPath ? iconSide * s : 0.0});
        items.push_back({rowHeight, [this, header, rowHeight, s, tint](double top) {
                             dot_ = QRectF(padding * s, top + (rowHeight - dotSide * s) / 2, dotSide * s, dotSide * s);
                             texts_.push_back({QPointF(dot_.right() + headerSpacing * s,
                                                       top + (rowHeight - header.lineHeight) / 2),
                                               header, 0, tint});
                             // An empty rectangle clears the place of an earlier icon, and
                             // paintEvent takes it to mean that there is none.
                             icon_ = card_.appPath ? QRectF(width() - padding * s - iconSide * s,
                                                            top + (rowHeight - iconSide * s) / 2, iconSide * s,
                                                            iconSide * s)
                                                   : QRectF();
                         }});
    }
    items.push_back(gap());
    items.push_back(line(FittedText::fit(qs(card_.name), prose(QFont::DemiBold), namePixels * s, shrinkToText, inner),
                         ink));
    if (card_.workspaceLine)
        items.push_back(line(FittedText::fit(qs(*card_.workspaceLine), mono(QFont::Medium), workspacePixels * s,
                                             shrinkToText, inner),
                             secondary));
    // The caption decides for both rows: the label is read without a check of its own, so a card
    // with a caption must carry a label too.
    if (card_.requestCaption) {
        items.push_back(line(FittedText::fit(qs(*card_.requestCaption), mono(QFont::Bold, 1), captionPixels * s, 1,
                                             inner),
                             secondary));
        items.push_back(line(FittedText::fit(qs(*card_.requestLabel), prose(QFont::Medium), requestPixels * s,
                                             shrinkToText, inner, 2),
                             ink));
    }
    if (card_.evidence)
        items.push_back(line(FittedText::fit(qs(*card_.evidence), prose(QFont::Normal), evidencePixels * s,
                                             shrinkToText, inner),
                             secondary));
    if (!card_.facts.empty()) {
        const QFont face = mono(QFont::Medium);
        if (card_.factsSideBySide) {
            const double spacing = stackSpacing * s;
            QStringList texts;
            for (const std::string& fact : card_.facts) texts << qs(fact);
            // The gaps are taken off before the fitting: three facts at scale 1 share 284 - 20 =
            // 264 pixels. The list is known not to be empty here, so the size less one cannot wrap
            // around.
            const QList<FittedText> facts = FittedText::fitRow(
                texts, face, factPixels * s, shrinkToFacts,
                inner - spacing * static_cast<double>(card_.facts.size() - 1));
            const double rowHeight = facts.front().lineHeight;
            items.push_back({rowHeight, [this, facts, rowHeight, spacing, s, secondary](double top) {
                                 double x = padding * s;
                                 for (const FittedText& fact : facts) {
                                     texts_.push_back({QPointF(x, top), fact, 0, secondary});
                                     x += fact.advance + spacing;
                                 }
                             }});
        } else {
            std::vector<FittedText> facts;
            double total = 0;
            for (const std::string& fact : card_.facts) {
                facts.push_back(FittedText::fit(qs(fact), face, factPixels * s, shrinkToFacts, inner));
                total += facts.back().lineHeight;
            }
            // Gaps lie only between the lines, one fewer than there are facts. The placing loop
            // below must advance by the same amounts, or the next row would overlap or drift.
            total += factsStackedSpacing * s * static_cast<double>(facts.size() - 1);
            items.push_back({total, [this, facts, s, secondary](double top) {
                                 for (const FittedText& fact : facts) {
                                     texts_.push_back({QPointF(padding * s, top), fact, 0, secondary});
                                     top += fact.lineHeight + factsStackedSpacing * s;
                                 }
                             }});
        }
    }
    // Figures: CPU at the leading edge, RAM and PID at the trailing one; all shrink together, then each is
    // cut short within its share.
    {
        QStringList figures{qs(card_.cpu), qs(card_.ram)};
        if (card_.pid) figures << qs(*card_.pid);
        // The gap after CPU is at least figureGap; the others keep the row's spacing.
        const double spacing = figureSpacing * s;
        // At scale 1, three figures reserve 2 + 8 = 10 pixels for gaps and two figures reserve 2.
        // There are always at least two, so the factor does not go below zero.
        const double least = figureGap + spacing * static_cast<double>(figures.size() - 2);
        const QList<FittedText> shown =
            FittedText::fitRow(figures, mono(QFont::Normal), figurePixels * s, shrinkToFigures, inner - least);
        const double rowHeight = shown.front().lineHeight;
        items.push_back({rowHeight, [this, shown, rowHeight, inner, spacing, s, secondary](double top) {
                             texts_.push_back({QPointF(padding * s, top), shown[0], 0, secondary});
                             double right = padding * s + inner;
                             // Runs from the last figure down to index 1, setting each against the
                             // right edge left by the one before. CPU, at index 0, is already
                             // placed at the left, so the unused width ends up after it.
                             for (qsizetype i = shown.size(); i-- > 1;) {
                                 right -= shown[i].advance;
                                 texts_.push_back({QPointF(right, top), shown[i], 0, secondary});
                                 right -= spacing;
                             }
                         }});
    }
    if (link_) {
        // The font is set on each try because the hint below depends on it; the accepted try is
        // the last one, so its font stays.
        link_->setFont(linkFont(s));
        const QSize hint = link_->sizeHint();
        items.push_back({static_cast<double>(hint.height()), [this, hint, inner, s](double top) {
                             link_->setGeometry(static_cast<int>(std::lround(padding * s)), static_cast<int>(std::lround(top)),
                                                std::min(hint.width(), static_cast<int>(inner)), hint.height());
                         }});
    }
    items.push_back(gap());

    // The two gaps share what the stack leaves of the card's height, so the header sits at the top and the
    // rest floats in the middle of what remains.
    const double spacing = stackSpacing * s;
    // The two flexible gaps count as items of height zero, so the spacing around them is included
    // here just as the placing loop adds it.
    double used = spacing * static_cast<double>(items.size() - 1);
    for (const Item& item : items)
        used += item.height;
    const double room = height() - 2 * padding * s;
    // A refused try has changed nothing but the cleared texts_ and the link's font, as the place
    // functions have not run yet. If the padding alone exceeds the height, the share is 0 and lay
    // goes straight to its last step.
    if (used > room && !last) {
        if (needed) *needed = std::max(0.0, room) / used;
        return false;
    }
    // With 164 pixels of room and 120 used, each gap takes 22. When the last try still overflows
    // this is 0, and the rows run on past the bottom, where painting is clipped.
    const double spare = std::max(0.0, height() - 2 * padding * s - used) / 2;
    double top = padding * s;
    for (const Item& item : items) {
        if (item.place) {
            item.place(top);
            top += item.height;
        } else {
            top += spare;
        }
        top += spacing;
    }
    return true;
}

QStringList AgentTileView::drawnTexts() const {
    QStringList out;
    for (const Text& text : texts_)
        out << text.fitted.lines.value(text.line);
    return out;
}

// The returned image belongs to the view and is replaced when the size, pixel ratio or tint asks
// for a new one, so callers should not hold on to the reference.
const QImage& AgentTileView::chrome(qreal pixelRatio) {
    const QColor tint = color(card_.activity);
    // The image is kept in device pixels: a 320 x 200 card at ratio 1.5 needs 480 x 300. Setting
    // the ratio on the image lets the drawing below stay in the card's own units.
    const QSize pixels = size() * pixelRatio;
    if (chrome_.size() == pixels && chromeTint_ == tint) return chrome_;
    chromeTint_ = tint;
    chrome_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    chrome_.setDevicePixelRatio(pixelRatio);
    chrome_.fill(Qt::transparent);
    QPainter painter(&chrome_);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the line width; otherwise the
    // outer half would fall outside the image.
    const QRectF card = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    QColor fill = tint;
    fill.setAlphaF(static_cast<float>(fillOpacity));
    painter.fillPath(shape, fill);
    QColor stroke = tint;
    stroke.setAlphaF(static_cast<float>(strokeOpacity));
    painter.setPen(QPen(stroke, lineWidth));
    painter.drawPath(shape);
    return chrome_;
}

void AgentTileView::paintEvent(QPaintEvent*) {
    if (!tile_) return;
    QPainter painter(this);
    // The card's rounded outline and fill, drawn once per size and colour: filling and stroking the
    // antialiased shape on every repaint cost more than everything else the wall draws.
    painter.drawImage(QPointF(0, 0), chrome(devicePixelRatioF()));
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(card_.activity);

    // Keeps rows that did not fit even at the smallest scale inside the card.
    painter.setClipRect(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(dot_);
    if (!icon_.isEmpty() && card_.appPath) AppBundleIcon::paint(painter, icon_, qs(*card_.appPath));
    for (const Text& text : texts_) {
        painter.setPen(text.color);
        text.fitted.drawLine(painter, text.line, text.at);
    }
}

} // namespace pv
