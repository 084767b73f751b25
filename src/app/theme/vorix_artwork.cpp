#include "theme/vorix_artwork.hpp"

#include "theme/vorix_resources.hpp"

#include <QPainter>

namespace pv {

VorixArtwork::VorixArtwork(bool brand, int topic, QWidget* parent)
    : VorixArtwork(brand, topic, PulseArtwork::mark(), PulseArtwork::sheet(), parent) {}

VorixArtwork::VorixArtwork(bool brand, int topic, std::optional<QImage> mark, std::optional<QImage> sheet,
                           QWidget* parent)
    : QWidget(parent), brand_(brand), topic_(topic), mark_(std::move(mark)), sheet_(std::move(sheet)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VorixArtwork::draw(QPainter& painter, const QSize& size, bool brand, int topic,
                        const std::optional<QImage>& mark, const std::optional<QImage>& sheet) {
    const int w = size.width(), h = size.height();
    painter.save();
    painter.setClipRect(QRect(0, 0, w, h));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (brand && mark) {
        // Fitted, keeping its shape.
        const QSize fitted = mark->size().scaled(size, Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((w - fitted.width()) / 2, (h - fitted.height()) / 2), fitted), *mark);
    } else if (sheet) {
        // The whole sheet stretched to 3w x 3h and shifted so the topic's cell covers the view; a topic
        // outside the sheet shifts it out of sight. Truncating division, as for the cell of a negative
        // topic.
        const int column = topic % 3, row = topic / 3;
        painter.drawImage(QRect(-w * column, -h * row, 3 * w, 3 * h), *sheet);
    }
    painter.restore();
}

void VorixArtwork::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, size(), brand_, topic_, mark_, sheet_);
}

} // namespace pv
