/*
 * Draws a device frame around a screen image, with proportions taken from the width and the
 * screen's aspect ratio. The constructor computes the geometry once and fixes the widget's size to
 * the body plus room for the shadows. Painting moves the origin to the body's corner and works
 * from back to front: shadows, body, edge line, screen, island.
 */
#include "gallery/tw_device.hpp"

#include "gallery/tw_gallery_texts.hpp"
#include "kit/tw_accessibility.hpp"
#include "kit/tw_shadow.hpp"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tw {

namespace {

// The two shadows, the second over the first: (opacity, blur, drop) as fractions of the width.
struct ShadowLayer {
    double opacity, blur, drop;
};
// At a width of 300 the first layer blurs by 30 and drops by 48, the second by 10.5 and 15.
// shadowRoom() repeats the first layer's 0.1 and 0.16, so the two must change together.
constexpr ShadowLayer shadowLayers[] = {{0.75, 0.1, 0.16}, {0.5, 0.035, 0.05}};

} // namespace

// The ratio is screen width over screen height and must not be zero. Width 300 at ratio 0.5 gives
// a bezel of 9, a screen of 282 by 564 and a height of 582. geometryFor() repeats this sum and has
// to agree with it.
double TWDevice::height(double width, double aspectRatio) {
    const double bezel = 0.03 * width;
    return (width - 2 * bezel) / aspectRatio + 2 * bezel;
}

TWDeviceGeometry TWDevice::geometryFor(double width, double aspectRatio) {
    TWDeviceGeometry g;
    g.width = width;
    g.bezel = 0.03 * width;
    const double sw = width - 2 * g.bezel;
    const double sh = sw / aspectRatio;
    g.height = sh + 2 * g.bezel;
    g.cornerRadius = 0.135 * width;
    g.screen = QRectF(g.bezel, g.bezel, sw, sh);
    // Taken from the screen's width, not the body's: at 300 wide it is about 32.4, against 40.5
    // for the outer corner.
    g.screenRadius = 0.115 * sw;
    // The floor takes over below a width of about 167, where the fraction would give a line
    // thinner than half a pixel.
    g.edgeLine = std::max(0.003 * width, 0.5);
    const double islandWidth = 0.27 * width;
    g.island = QRectF((width - islandWidth) / 2, 0.033 * g.height, islandWidth, 0.025 * g.height);
    return g;
}

QRectF TWDevice::fillSource(const QSizeF& image, const QSizeF& target) {
    // An empty size would lead to a division by zero below, so the whole image is returned.
    if (image.isEmpty() || target.isEmpty()) return QRectF(QPointF(0, 0), image);
    // The larger scale makes the image cover the target in both directions. For 200 by 100 shown
    // in 100 by 100 the scale is 1, and the source is the middle 100 by 100, starting at x = 50.
    const double scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
}

TWDevice::TWDevice(QImage screen, double width, double aspectRatio, QColor shadow, std::optional<QString> label, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)), geometry_(geometryFor(width, aspectRatio)), shadow_(shadow) {
    setFixedSize(sizeHint());
    twAccessibleElement(this, label.value_or(gallery_texts::appScreen()), QAccessible::Graphic);
}

QMargins TWDevice::shadowRoom() const {
    const int side = static_cast<int>(std::ceil(0.1 * geometry_.width));
    // The drop adds to the blur below the body. No room is needed above, since each layer drops by
    // more than it blurs.
    const int below = static_cast<int>(std::ceil((0.1 + 0.16) * geometry_.width));
    return {side, 0, side, below};
}

QRectF TWDevice::frameRect() const {
    const QMargins room = shadowRoom();
    return QRectF(room.left(), room.top(), geometry_.width, geometry_.height);
}

QSize TWDevice::sizeHint() const {
    const QMargins room = shadowRoom();
    return {static_cast<int>(std::ceil(geometry_.width)) + room.left() + room.right(),
            static_cast<int>(std::ceil(geometry_.height)) + room.top() + room.bottom()};
}

void TWDevice::paintEvent(QPaintEvent*) {
    const TWDeviceGeometry& g = geometry_;
    const QRectF body(QPointF(0, 0), QSizeF(g.width, g.height));
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(frameRect().topLeft());
    for (const auto& layer : shadowLayers)
        TWShadow{layer.blur * g.width, layer.opacity, QPointF(0, layer.drop * g.width), shadow_}.paint(painter, body, g.cornerRadius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(bezelColor());
    painter.drawRoundedRect(body, g.cornerRadius, g.cornerRadius);
    // A pen is centred on its path, so moving the path in by half the line keeps the stroke inside
    // the body. The radius shrinks by the same amount to follow the corner.
    const double half = g.edgeLine / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.07f), g.edgeLine));
    painter.drawRoundedRect(body.adjusted(half, half, -half, -half), g.cornerRadius - half, g.cornerRadius - half);

    if (!screen_.isNull()) {
        // The saved state is restored after the image, so the rounded clip does not apply to the
        // island.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(g.screen, g.screenRadius, g.screenRadius);
        painter.setClipPath(clip);
        painter.drawImage(g.screen, screen_, fillSource(QSizeF(screen_.size()), g.screen.size()));
        painter.restore();
    }
    // Drawn last to lie over the screen image; a radius of half its height gives it round ends.
    painter.setPen(Qt::NoPen);
    painter.setBrush(bezelColor());
    const double capsule = g.island.height() / 2;
    painter.drawRoundedRect(g.island, capsule, capsule);
}

} // namespace tw
