#pragma once

// Decorative artwork: the product mark, or one cell of the 3 x 3 doodle sheet stretched over the whole
// view. It takes no clicks and says nothing to assistive technology.

#include <QImage>
#include <QWidget>
#include <optional>

namespace pv {

class VorixArtwork : public QWidget {
public:
    VorixArtwork(bool brand, int topic, QWidget* parent = nullptr);
    // The same view over given images (tests, and anything that has its own artwork).
    VorixArtwork(bool brand, int topic, std::optional<QImage> mark, std::optional<QImage> sheet,
                 QWidget* parent = nullptr);

    bool brand() const { return brand_; }
    int topic() const { return topic_; }

    // Draws the view's content at `size` (what paintEvent draws).
    static void draw(QPainter& painter, const QSize& size, bool brand, int topic, const std::optional<QImage>& mark,
                     const std::optional<QImage>& sheet);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool brand_;
    int topic_;
    std::optional<QImage> mark_;
    std::optional<QImage> sheet_;
};

} // namespace pv
