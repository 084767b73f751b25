/*
 * Builds an application frame: a sidebar with a brand header, grouped navigation rows and an
 * optional user footer, set in a splitter beside the caller's detail widget. The shell keeps no
 * copy of the current choice. A click passes the row's id to the selection binding, then the
 * binding is read back and its answer is pushed to every row, so the highlight follows what the
 * binding reports. Custom painting looks the palette up afresh on each paint, and the rows' size
 * hints use the same fonts and label text as their painting.
 */
#include "dashboard/tw_app_shell.hpp"

#include "kit/tw_accessibility.hpp"
#include "kit/tw_digits.hpp"
#include "kit/tw_fonts.hpp"
#include "kit/tw_motion.hpp"
#include "kit/tw_rule.hpp"
#include "kit/tw_symbols.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tw {

namespace {

constexpr int rowInset = 10;
constexpr int rowSpacing = 10;
constexpr double rowRadius = 7;
constexpr double symbolFrame = 18;

// A widget filled with one palette colour under its children.
class Backdrop : public QWidget {
public:
    // The role is a plain function pointer, so a lambda passed here must capture nothing. It is
    // called on each paint rather than stored as a colour, so a changed palette shows at the next
    // repaint.
    Backdrop(TWColor (*role)(const TWPalette&), QWidget* parent = nullptr) : QWidget(parent), role_(role) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), role_(paletteOf(this)).toQColor()); }

private:
    TWColor (*role_)(const TWPalette&);
};

// The 24 x 24 product tile: the mark fitted in it, or the brand's first character on the brand colour.
class MarkTile : public QWidget {
public:
    MarkTile(QString brand, std::optional<QImage> mark, QWidget* parent) : QWidget(parent), brand_(std::move(brand)), mark_(std::move(mark)) {
        setFixedSize(24, 24);
        twAccessibleHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const TWPalette palette = paletteOf(this);
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 7, 7);
        // The clip applies to both branches below, giving the image and the plain fill the same
        // rounded corners.
        painter.setClipPath(tile);
        if (mark_ && !mark_->isNull()) {
            // Scales up as well as down. A 100 x 50 mark becomes 24 x 12 and is centred with its
            // top at (24 - 12) / 2 = 6. A null image never gets here and falls through to the
            // letter.
            const QSizeF fitted = QSizeF(mark_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            painter.drawImage(target, *mark_);
            return;
        }
        painter.fillRect(rect(), palette.brand.toQColor());
        painter.setFont(kitFont(palette.displayFont, 13, QFont::Bold));
        painter.setPen(palette.brandForeground.toQColor());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, twFirstCharacter(brand_));
    }

private:
    QString brand_;
    std::optional<QImage> mark_;
};

// The user's badge: initials on a soft brand circle.
class InitialsBadge : public QWidget {
public:
    InitialsBadge(QString initials, QWidget* parent) : QWidget(parent), initials_(std::move(initials)) {
        setFixedSize(28, 28);
        // Reads the member because the parameter has already been moved from.
        setAccessibleName(initials_);
    }
    const QString& initials() const { return initials_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const TWPalette palette = paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.brandSoft.toQColor());
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(kitFont(palette.sansFont, 11, QFont::DemiBold));
        painter.setPen(palette.brand.toQColor());
        painter.drawText(QRectF(rect()), Qt::AlignCenter, initials_);
    }

private:
    QString initials_;
};

} // namespace

TWNavRow::TWNavRow(TWNavItem item, QWidget* parent) : QAbstractButton(parent), item_(std::move(item)) {
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Rows take focus from the Tab key but not from a mouse click.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(item_.label);
    twAccessibleSelected(this, false);
    animation_ = new QVariantAnimation(this);
    // Curve and duration are read once, when the row is made, whereas reduceMotion is asked on
    // each selection change.
    animation_->setEasingCurve(TWMotion::state().curve);
    animation_->setDuration(TWMotion::state().durationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toDouble();
        update();
    });
}

// Changes the logical state at once and lets only the fill fade: selected_ drives the font weight,
// text colour and symbol colour, while highlight_ drives the background.
void TWNavRow::setSelected(bool selected, bool animated) {
    // An idle row already in the wanted state has nothing to do. While a fade is running the call
    // carries on even for the same state, so an unanimated call can end the fade at its final
    // value.
    if (selected == selected_ && animation_->state() != QAbstractAnimation::Running) {
        highlight_ = selected ? 1 : 0;
        return;
    }
    selected_ = selected;
    twAccessibleSelected(this, selected);
    animation_->stop();
    if (animated && !TWMotion::reduceMotion()) {
        // Stopping leaves highlight_ where the fade had got to, so a reversal starts from there
        // without a jump. A row deselected at 0.4 fades from 0.4 to 0.
        animation_->setStartValue(highlight_);
        animation_->setEndValue(selected ? 1.0 : 0.0);
        animation_->start();
    } else {
        highlight_ = selected ? 1 : 0;
    }
    update();
}

QFont TWNavRow::labelFont() const {
    return kitFont(paletteOf(this).sansFont, 13, selected_ ? QFont::Medium : QFont::Normal);
}

// Measuring and painting both use this text, so the hint fits the label in the case actually
// shown.
QString TWNavRow::shownLabel() const { return twUiCase(paletteOf(this), item_.label); }

// Mirrors the arithmetic in paintEvent, so change both together. A 60 wide label with a symbol and
// a 12 wide count needs 10 + 60 + 6 + 10 + 28 + 22 = 136. Painting at 136 gives left 38 and right
// 104, which leaves 104 - 6 - 38 = 60 for the label. Fractions round up so the label is not elided
// at its own hint.
QSize TWNavRow::sizeHint() const {
    double w = rowInset + QFontMetricsF(labelFont()).horizontalAdvance(shownLabel()) + 6 + rowInset;
    if (item_.systemImage) w += symbolFrame + rowSpacing;
    if (item_.count) w += rowSpacing + TWDigits::width(kitFont(paletteOf(this).monoFont, 11), QString::number(*item_.count));
    return {static_cast<int>(std::ceil(w)), rowHeight};
}

// Lets a layout squeeze the row below its hint; the label then gives way by eliding.
QSize TWNavRow::minimumSizeHint() const { return {rowInset * 2, rowHeight}; }

void TWNavRow::paintEvent(QPaintEvent*) {
    const TWPalette palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlight_ > 0) {
        // The accent's own alpha is scaled by the fade: an alpha of 0.5 at highlight 0.4 passes
        // 0.2, and a finished fade passes 0.5.
        const TWColor fill = palette.accent.opacity(palette.accent.alpha * highlight_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.toQColor());
        painter.drawRoundedRect(QRectF(rect()), rowRadius, rowRadius);
    }
    // These two edges close in as the symbol and the count are placed, and the label gets what is
    // left. The label must therefore be drawn last.
    double left = rowInset;
    double right = width() - rowInset;
    if (item_.systemImage) {
        const QRectF frame(left, 0, symbolFrame, height());
        const QRectF glyph(frame.center().x() - 6.5, frame.center().y() - 6.5, 13, 13);
        TWSymbols::paint(painter, glyph, *item_.systemImage, (selected_ ? palette.brand : palette.mutedForeground).toQColor());
        left += symbolFrame + rowSpacing;
    }
    if (item_.count) {
        const QFont countFont = kitFont(palette.monoFont, 11);
        const QString text = QString::number(*item_.count);
        const double w = TWDigits::width(countFont, text);
        painter.setFont(countFont);
        painter.setPen(palette.mutedForeground.toQColor());
        // Starts exactly at right - w and leaves one extra unit of width as slack beyond the
        // measured text.
        TWDigits::draw(painter, QRectF(right - w, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        right -= w + rowSpacing;
    }
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen((selected_ ? palette.foreground : palette.foreground.opacity(palette.foreground.alpha * 0.72)).toQColor());
    // In a very narrow row the edges can cross, so the width is held at zero instead of going
    // negative.
    const double room = std::max(0.0, right - 6 - left);
    painter.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(shownLabel(), Qt::ElideRight, room));
}

// Each item is copied into its row, so the sections need not outlive this call. The selection
// binding is kept and called later, so whatever it refers to must stay valid as long as the shell.
TWAppShell::TWAppShell(QString brand, std::optional<QImage> mark, std::vector<TWNavSection> sections, TWSelectionBinding selection,
                       std::optional<TWShellUser> user, QWidget* detail, QWidget* parent)
    : QWidget(parent), selection_(std::move(selection)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    outer->addWidget(splitter_);

    sidebar_ = new Backdrop([](const TWPalette& p) { return p.surface; });
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    auto* column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(sidebar_);
    header->setFixedHeight(56);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 0, 18, 0);
    headerRow->setSpacing(10);
    // The brand is copied because the label below needs it too; the mark is moved, as this is its
    // last use.
    headerRow->addWidget(new MarkTile(brand, std::move(mark), header), 0, Qt::AlignVCenter);
    brandLabel_ = new TWLabel(brand, TWTextStyle(TWFace::display, 15).withWeight(QFont::DemiBold).withTracking(-0.15).withShown(twUiCase),
                              header);
    headerRow->addWidget(brandLabel_, 1, Qt::AlignVCenter);
    column->addWidget(header);

    auto* scroll = new QScrollArea(sidebar_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list follows the viewport's width, so rows resize with the sidebar. With both bars
    // hidden, a long list still scrolls by wheel.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* groups = new QVBoxLayout(list);
    groups->setContentsMargins(10, 12, 10, 12);
    groups->setSpacing(22);
    for (const TWNavSection& section : sections) {
        auto* group = new QVBoxLayout;
        group->setSpacing(2);
        if (section.title) {
            const TWTextStyle titleStyle =
                TWTextStyle(TWFace::sans, 11)
                    .withWeight(QFont::Medium)
                    .muted()
                    .withTracking([](const TWPalette& p) { return p.uiLowercase ? 0.0 : 0.9; })
                    .withShown([](const TWPalette& p, const QString& t) { return p.uiLowercase ? t.toLower() : t.toUpper(); });
            auto* title = new TWLabel(*section.title, titleStyle, list);
            title->setContentsMargins(10, 0, 10, 0);
            auto* holder = new QVBoxLayout;
            holder->setContentsMargins(10, 0, 10, 6);
            holder->addWidget(title);
            group->addLayout(holder);
            titles_.push_back(title);
        }
        for (const TWNavItem& item : section.items) {
            auto* row = new TWNavRow(item, list);
            connect(row, &QAbstractButton::clicked, this, [this, row] { clicked(row); });
            group->addWidget(row);
            // A non-owning pointer kept for applySelection; the list widget is the row's parent
            // and deletes it.
            rows_.push_back(row);
        }
        groups->addLayout(group);
    }
    // Takes up spare height so that short lists stay at the top.
    groups->addStretch(1);
    scroll->setWidget(list);
    // Taking the list turns its background filling on, which would paint the page's background over the
    // sidebar's surface.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    if (user) {
        footer_ = new QWidget(sidebar_);
        auto* foot = new QVBoxLayout(footer_);
        foot->setContentsMargins(0, 0, 0, 0);
        foot->setSpacing(0);
        foot->addWidget(new TWRule(footer_));
        auto* who = new QHBoxLayout;
        who->setContentsMargins(18, 14, 18, 14);
        who->setSpacing(10);
        who->addWidget(new InitialsBadge(twInitials(user->name), footer_), 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(new TWLabel(user->name, TWTextStyle(TWFace::sans, 12).withWeight(QFont::Medium), footer_));
        if (user->detail) lines->addWidget(new TWLabel(*user->detail, TWTextStyle(TWFace::sans, 12).muted(), footer_));
        who->addLayout(lines, 1);
        foot->addLayout(who);
        column->addWidget(footer_);
    }

    auto* detailColumn = new Backdrop([](const TWPalette& p) { return p.background; });
    auto* detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the widget to the layout reparents it under the detail column, so the shell destroys
    // it with its other children. A null detail is replaced by an empty widget.
    detail_ = detail ? detail : new QWidget;
    detailLayout->addWidget(detail_, 1);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detailColumn);
    // Extra window width goes to the detail side, and the sidebar keeps its width.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({sidebarStart, 10000});
    // Has to come after the rows exist. It is unanimated so the first paint already shows the
    // current selection.
    applySelection(false);
}

// The clicked row is not marked directly. If the binding refuses or changes the id, the highlight
// shows the binding's answer; without a setter, the click leaves the selection as it was.
void TWAppShell::clicked(TWNavRow* row) {
    if (selection_.set) selection_.set(row->item().id);
    applySelection(true);
}

// For changes made to the bound value outside a click. It jumps to the final state, cutting short
// any fade in progress.
void TWAppShell::refreshSelection() { applySelection(false); }

void TWAppShell::applySelection(bool animated) {
    // With no getter or no current value, every row is deselected. The same happens for an id that
    // matches no row, while rows sharing the current id are all selected.
    const std::optional<QString> current = selection_.get ? selection_.get() : std::nullopt;
    for (TWNavRow* row : rows_) row->setSelected(current && *current == row->item().id, animated);
}

} // namespace tw
