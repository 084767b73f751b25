/*
 * Builds three page sections as trees of child widgets, each assembled in its constructor. The
 * hero and the showcase stack their blocks in a vertical layout, while the device inside the stage
 * or plate is placed by that container's own resizeEvent, so the container must be given its parts
 * before it can position them. The cover places its children by hand on each resize. The hero's
 * proportions come from one heroStage result, computed before its children are made.
 */
#include "gallery/tw_sections.hpp"

#include "gallery/tw_caption.hpp"
#include "gallery/tw_device.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_scroll_effects.hpp"
#include "kit/tw_text.hpp"
#include "kit/tw_theme.hpp"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <cmath>

namespace tw {

namespace {

constexpr TWColor scrim{20 / 255.0, 12 / 255.0, 6 / 255.0};

QLinearGradient gradientOf(const std::vector<TWGradientStop>& stops, QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    for (const auto& stop : stops) g.setColorAt(stop.position, stop.color.toQColor());
    return g;
}

// The hero's stage: the backdrop from 0.26 H down and the device standing at the top, both cut at the
// stage's bottom and sides.
class HeroStage : public QWidget {
public:
    HeroStage(const TWHeroStage& geometry, QWidget* parent) : QWidget(parent), geometry_(geometry) {
        setFixedHeight(static_cast<int>(std::lround(geometry.stageHeight)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The parts are created as children of the stage, so they can only be handed over after its
    // construction; the stage keeps plain pointers and Qt's parent link owns them.
    void setParts(FillImage* backdrop, TWDevice* device) {
        backdrop_ = backdrop;
        device_ = device;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // A resize that arrives before setParts has nothing to place.
        if (!backdrop_ || !device_) return;
        backdrop_->setGeometry(QRectF(0, geometry_.backdropTop, width(), height() - geometry_.backdropTop).toRect());
        const QRectF frame = device_->frameRect();
        // The frame is centred rather than the widget, whose shadow room would otherwise count: in
        // a stage 1000 wide, a frame 300 wide at left 40 gives (1000 - 300) / 2 - 40 = 310, and
        // the frame itself starts at 350.
        device_->move(static_cast<int>(std::lround((width() - frame.width()) / 2 - frame.left())), 0);
    }

private:
    TWHeroStage geometry_;
    FillImage* backdrop_ = nullptr;
    TWDevice* device_ = nullptr;
};

// The showcase's plate: a warm radial glow, the device raised by a tenth of its height and cut by the
// plate's edges.
class ShowcasePlate : public QWidget {
public:
    ShowcasePlate(double plateHeight, QWidget* parent) : QWidget(parent), plateHeight_(plateHeight) {
        setFixedHeight(static_cast<int>(std::lround(plateHeight)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setDevice(TWDevice* device) { device_ = device; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (!device_) return;
        const QRectF frame = device_->frameRect();
        // The negative y lifts the frame above the plate, whose bounds clip its child: a frame 600
        // high with its top at 0 moves to y = -60.
        device_->move(static_cast<int>(std::lround((width() - frame.width()) / 2 - frame.left())),
                      static_cast<int>(std::lround(-0.1 * frame.height() - frame.top())));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The radius follows the plate's height and not its width, so on a wide plate the sides
        // beyond it take the outer colour; a plate 400 high glows from y = 160 with radius 340.
        QRadialGradient glow(QPointF(width() * 0.5, height() * 0.4), 0.85 * plateHeight_);
        glow.setColorAt(0, QColor::fromRgbF(0.227f, 0.165f, 0.122f));
        glow.setColorAt(1, QColor::fromRgbF(0.09f, 0.067f, 0.051f));
        painter.fillRect(rect(), glow);
    }

private:
    double plateHeight_;
    TWDevice* device_ = nullptr;
};

class CoverScrim : public QWidget {
public:
    explicit CoverScrim(QWidget* parent) : QWidget(parent) { twAccessibleHidden(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), gradientOf(coverLeadingScrim(), QPointF(0, 0), QPointF(width(), 0)));
        // Drawn over the first gradient, so the two darken together in the lower left; it runs
        // from the bottom edge upwards because position 0 is the stop with the strongest tint.
        painter.fillRect(rect(), gradientOf(coverBottomScrim(), QPointF(0, height()), QPointF(0, 0)));
    }
};

// Wraps the child in a holder that carries the margins. The holder becomes the child's parent and
// so its owner, which is why callers may pass a child made without a parent.
QWidget* padded(QWidget* child, int leading, int top, int trailing, int bottom, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(leading, top, trailing, bottom);
    layout->setSpacing(0);
    child->setParent(holder);
    layout->addWidget(child);
    return holder;
}

} // namespace

// For H = 600 this gives a stage 540 high, a backdrop starting at 156 and 60 of the device hidden.
TWHeroStage heroStage(double deviceWidth, double aspectRatio) {
    const double h = TWDevice::height(deviceWidth, aspectRatio);
    return {h, 0.9 * h, 0.26 * h, h - 0.9 * h};
}

std::vector<TWGradientStop> coverLeadingScrim() {
    return {{0, scrim.opacity(0.62)}, {0.45, scrim.opacity(0.25)}, {0.7, scrim.opacity(0)}};
}

std::vector<TWGradientStop> coverBottomScrim() { return {{0, scrim.opacity(0.7)}, {0.55, scrim.opacity(0)}}; }

TWHero::TWHero(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
               std::optional<QString> lede, std::optional<QString> note, QImage screen, std::optional<QString> screenLabel,
               double aspectRatio, std::optional<QImage> backdrop, double deviceWidth, double titleSize, QWidget* actions,
               QWidget* parent)
    : QWidget(parent), geometry_(heroStage(deviceWidth, aspectRatio)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 56, 0, 0);
    column->setSpacing(0);

    auto* titleArea = new QWidget(this);
    auto* area = new QVBoxLayout(titleArea);
    area->setContentsMargins(24, 0, 24, 0);
    area->setSpacing(0);
    header_ = new GalleryHeader(std::move(eyebrow), title, std::move(accent), std::move(lede), titleSize, Qt::AlignHCenter, titleArea);
    area->addWidget(header_);
    area->addSpacing(28);
    // The two stretches centre the caller's controls; the row is added even when there are none,
    // so the spacing above it stays.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(14);
    controls->addStretch(1);
    if (actions) {
        actions_ = actions;
        actions_->setParent(titleArea);
        controls->addWidget(actions_, 0, Qt::AlignVCenter);
    }
    controls->addStretch(1);
    area->addLayout(controls);
    if (note) {
        area->addSpacing(14);
        note_ = new TWNote(*note, titleArea);
        note_->setTextAlignment(Qt::AlignHCenter);
        area->addWidget(note_);
    }
    column->addWidget(titleArea);
    column->addSpacing(52);

    // The typed local is needed for setParts, since stage_ is a plain QWidget pointer. The
    // backdrop is created before the device because later siblings are stacked on top.
    auto* stage = new HeroStage(geometry_, this);
    stage_ = stage;
    backdrop_ = new FillImage(std::move(backdrop), stage_);
    device_ = new TWDevice(std::move(screen), deviceWidth, aspectRatio, QColor::fromRgbF(40 / 255.f, 20 / 255.f, 10 / 255.f, 0.42f),
                           std::move(screenLabel), stage_);
    stage->setParts(backdrop_, device_);
    column->addWidget(stage_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TWShowcase::TWShowcase(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
                       std::optional<QString> lede, QImage screen, std::optional<QString> screenLabel, double aspectRatio,
                       std::optional<QString> captionLead, std::optional<QString> caption, std::optional<QString> note,
                       double deviceWidth, double plateHeight, double titleSize, QWidget* parent)
    : DerivedPaletteSection(&TWPalette::showcase, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 96, 0, 72);
    column->setSpacing(0);
    header_ = new GalleryHeader(std::move(eyebrow), title, std::move(accent), std::move(lede), titleSize, Qt::AlignHCenter);
    column->addWidget(padded(header_, 24, 0, 24, 0, this));
    column->addSpacing(64);
    auto* plate = new ShowcasePlate(plateHeight, this);
    plate_ = plate;
    device_ = new TWDevice(std::move(screen), deviceWidth, aspectRatio, QColor::fromRgbF(0, 0, 0, 0.6f), std::move(screenLabel), plate);
    plate->setDevice(device_);
    twZoom(device_);
    column->addWidget(plate_);
    // A captionLead alone opens no area: it is only used together with a caption.
    if (caption || note) {
        captionArea_ = new QWidget;
        auto* texts = new QVBoxLayout(captionArea_);
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(6);
        if (caption) texts->addWidget(caption_ = new TWCaption(std::move(captionLead), *caption, captionArea_));
        if (note) texts->addWidget(note_ = new TWNote(*note, captionArea_));
        column->addWidget(padded(captionArea_, 24, 18, 24, 0, this));
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TWCover::TWCover(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
                 std::optional<QString> lede, std::optional<QImage> image, std::optional<QString> credit, double height,
                 double titleSize, QWidget* parent)
    : DerivedPaletteSection(&TWPalette::overPhoto, parent) {
    setFixedHeight(static_cast<int>(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Siblings stack in creation order, so photo, scrim, header and credit must be made in this
    // order or the scrim would cover the text.
    photo_ = new FillImage(std::move(image), this);
    scrim_ = new CoverScrim(this);
    header_ = new GalleryHeader(std::move(eyebrow), title, std::move(accent), std::move(lede), titleSize, Qt::AlignLeading, this);
    if (credit) {
        credit_ = new TWLabel(*credit, TWTextStyle(TWFace::display, 12).withColor([](const TWPalette&) { return TWColor{1, 1, 1, 0.8}; }), this);
        credit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TWCover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    photo_->setGeometry(rect());
    scrim_->setGeometry(rect());
    // Leaves 24 px on each side; the clamp keeps the width from going negative in a cover narrower
    // than 48.
    const int inner = std::max(0, width() - 48);
    const int headerHeight = header_->hasHeightForWidth() ? header_->heightForWidth(inner) : header_->sizeHint().height();
    // The header is anchored by its bottom edge and grows upwards as its text wraps: in a cover
    // 520 high with a credit, a header 150 high starts at 520 - 56 - 150 = 314.
    header_->setGeometry(24, height() - headerBottom() - headerHeight, inner, headerHeight);
    if (credit_) {
        const int h = credit_->sizeHint().height();
        credit_->setGeometry(24, height() - 16 - h, inner, h);
    }
}

} // namespace tw
