#pragma once

// A phone-like frame around a screenshot: a dark bezel 3 % of the width, a screen with rounded corners
// filled by the screenshot (cropped, never letterboxed), a sensor island, and two soft shadows in a given
// colour. It reads no palette. Assistive technology sees one image, labelled by the caller or "App screen".
// The widget keeps room beside and below the frame for the shadows (frameRect() is the device itself).

#include <QImage>
#include <QWidget>
#include <optional>

namespace tw {

struct TWDeviceGeometry {
    double width = 0;
    double bezel = 0;
    double height = 0;
    double cornerRadius = 0;
    QRectF screen;       // in the frame's coordinates
    double screenRadius = 0;
    double edgeLine = 0; // the inner edge's line width
    QRectF island;
};

class TWDevice : public QWidget {
public:
    TWDevice(QImage screen, double width, double aspectRatio, QColor shadow, std::optional<QString> label = std::nullopt,
             QWidget* parent = nullptr);

    // The outer height of a device `width` wide whose screen has `aspectRatio` (width / height).
    static double height(double width, double aspectRatio);
    static TWDeviceGeometry geometryFor(double width, double aspectRatio);
    // The part of an image of `image` size that fills `target` when scaled to fill (centred crop).
    static QRectF fillSource(const QSizeF& image, const QSizeF& target);
    static constexpr QColor bezelColor() { return QColor(13, 10, 8); }

    const TWDeviceGeometry& frame() const { return geometry_; }
    // Where the device lies inside the widget.
    QRectF frameRect() const;
    QMargins shadowRoom() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage screen_;
    TWDeviceGeometry geometry_;
    QColor shadow_;
};

} // namespace tw
