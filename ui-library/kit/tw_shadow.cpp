/*
 * Paints soft shadows by stretching a small blurred tile instead of blurring at the size of the
 * shape. paint() fetches a tile for its parameters from a cache, which renders it on a miss: a
 * rounded square is drawn, its alpha is box-blurred and then tinted. The tile is cut into nine
 * parts, with the corners kept at their size and the middle bands stretched. The tile is built in
 * device pixels and paint() works in logical ones, so both must round the border and corner the
 * same way.
 */
#include "kit/tw_shadow.hpp"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <cmath>
#include <vector>

namespace tw {

namespace {

// One pass of a box blur along rows (horizontal) or columns, on an alpha plane.
void boxBlur(std::vector<float>& plane, int width, int height, int radius, bool horizontal) {
    if (radius < 1) return;
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<float> line(static_cast<std::size_t>(length));
    const float scale = 1.0f / float(2 * radius + 1);
    // Keeps a running sum over a window of 2 * radius + 1 samples, so the cost per pixel does not
    // grow with the radius. Samples beyond the ends count as zero, which lets the shape fade out
    // towards the edge.
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            return horizontal ? plane[std::size_t(l) * width + i] : plane[std::size_t(i) * width + l];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            // Results go to a separate line because the sum still has to subtract the unblurred
            // values behind it.
            line[std::size_t(i)] = sum * scale;
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= at(out);
            if (in < length) sum += at(in);
        }
        for (int i = 0; i < length; ++i)
            at(i) = line[std::size_t(i)];
    }
}

// The nine-slice tile: a rounded square with corners of `radius`, `pad` pixels of blur on every side,
// and a one-pixel middle that stretches.
QPixmap tile(double radius, double blur, double opacity, const QColor& color, double ratio) {
    const int pad = static_cast<int>(std::ceil(blur * ratio));
    const int corner = static_cast<int>(std::ceil(radius * ratio));
    // For radius 8 and blur 18 at ratio 1, pad is 18, corner is 8 and the side is 2 * 26 + 1 = 53.
    const int side = 2 * (pad + corner) + 1;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Only the alpha of this drawing is read, so the shadow's own colour comes in later.
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, side - 2 * pad, side - 2 * pad), corner, corner);
    }
    std::vector<float> alpha(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha[std::size_t(y) * side + x] = float(qAlpha(shape.pixel(x, y))) / 255.0f;
    // Three box passes approximate a gaussian whose spread is the blur radius.
    const int box = std::max(1, static_cast<int>(std::lround(blur * ratio / 3.0)));
    // Three passes of box radius 6, for a blur of 18 at ratio 1, spread the shape by 18 pixels,
    // which is exactly the pad.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, side, side, box, true);
        boxBlur(alpha, side, side, box, false);
    }
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // The clamp absorbs small rounding errors of the running sum, which could otherwise
            // push a component out of its range.
            const double a = std::clamp(double(alpha[std::size_t(y) * side + x]) * opacity * color.alphaF(), 0.0, 1.0);
            // Premultiplied: each component scaled by the coverage.
            row[x] = qRgba(int(std::lround(color.red() * a)), int(std::lround(color.green() * a)),
                           int(std::lround(color.blue() * a)), int(std::lround(a * 255)));
        }
    }
    QPixmap pixmap = QPixmap::fromImage(out);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

const QPixmap& cachedTile(double radius, double blur, double opacity, const QColor& color, double ratio) {
    // Each tile has the default cost of 1, so up to 64 are kept and the least recently used go
    // first. The cache owns them; the returned reference holds only until a later insertion may
    // evict its tile.
    static QCache<QString, QPixmap> cache(64);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5").arg(radius).arg(blur).arg(opacity).arg(ratio).arg(color.rgba());
    if (auto* hit = cache.object(key)) return *hit;
    auto* made = new QPixmap(tile(radius, blur, opacity, color, ratio));
    cache.insert(key, made);
    return *made;
}

} // namespace

// The offset widens only the side it points to: blur 18 with offset (0, 6) gives 18 on the left,
// top and right, and 24 at the bottom.
QMargins TWShadow::margins() const {
    const int spread = static_cast<int>(std::ceil(blur));
    const int dx = static_cast<int>(std::ceil(std::abs(offset.x())));
    const int dy = static_cast<int>(std::ceil(std::abs(offset.y())));
    return {spread + (offset.x() < 0 ? dx : 0), spread + (offset.y() < 0 ? dy : 0),
            spread + (offset.x() > 0 ? dx : 0), spread + (offset.y() > 0 ? dy : 0)};
}

void TWShadow::paint(QPainter& painter, const QRectF& shape, double cornerRadius) const {
    if (opacity <= 0) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap& source = cachedTile(cornerRadius, blur, opacity, color, ratio);
    // In logical pixels: the blurred border around the shape, and the fixed corner of the tile.
    const double pad = std::ceil(blur * ratio) / ratio;
    // Rounds up in device pixels as tile() does, then converts back, so the cuts fall on whole
    // tile pixels.
    const double corner = std::ceil(cornerRadius * ratio) / ratio;
    const double edge = pad + corner;
    const double tileSide = source.width() / ratio;
    const QRectF target = shape.translated(offset).adjusted(-pad, -pad, pad, pad);
    // Below this size the fixed corners would overlap, so a shape narrower or lower than two
    // corners gets no shadow.
    if (target.width() < 2 * edge || target.height() < 2 * edge) return;
    const double xs[4] = {target.left(), target.left() + edge, target.right() - edge, target.right()};
    const double ys[4] = {target.top(), target.top() + edge, target.bottom() - edge, target.bottom()};
    // The tile is square, so one set of cuts serves both axes; the middle band is one device pixel
    // wide.
    const double sx[4] = {0, edge, tileSide - edge, tileSide};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF to(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            // Source rectangles count the pixmap's own pixels, hence the factor of ratio.
            const QRectF from(QPointF(sx[col] * ratio, sx[row] * ratio), QPointF(sx[col + 1] * ratio, sx[row + 1] * ratio));
            // A target of exactly two edges leaves an empty middle band, which is skipped.
            if (!to.isEmpty()) painter.drawPixmap(to, source, from);
        }
}

} // namespace tw
