#pragma once

// Three full-width sections for a product's presentation page:
// - TWHero: a centred title block with the caller's controls and an optional note, above a stage on which
//   the product's screen stands in a device frame before a backdrop, its lower tenth sinking out of view;
// - TWShowcase: a dark plate lighting the device from behind, the title block above, an optional caption
//   and note below, all in the palette's showcase inks;
// - TWCover: a photograph filling a band, darkened towards its lower leading corner, with the title block
//   and an optional credit over it in light inks.

#include "gallery/gallery_header.hpp"

#include <QImage>
#include <QWidget>
#include <optional>

namespace tw {

class FillImage;
class TWCaption;
class TWDevice;
class TWLabel;
class TWNote;

// The hero's stage for a device `deviceWidth` wide: the device's height H, the stage 0.9 H high, the
// backdrop from 0.26 H down, the lowest tenth of the device hidden.
struct TWHeroStage {
    double deviceHeight = 0;
    double stageHeight = 0;
    double backdropTop = 0;
    double hiddenDevice = 0;
};
TWHeroStage heroStage(double deviceWidth, double aspectRatio);

struct TWGradientStop {
    double position = 0;
    TWColor color;
    bool operator==(const TWGradientStop&) const = default;
};
// The cover's scrims in the colour (20, 12, 6): from the leading edge towards the trailing one, and from
// the bottom edge upwards.
std::vector<TWGradientStop> coverLeadingScrim();
std::vector<TWGradientStop> coverBottomScrim();

class TWHero : public QWidget {
public:
    // `actions` (may be null) is shown in the controls row; the hero takes it over.
    TWHero(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent, std::optional<QString> lede,
           std::optional<QString> note, QImage screen, std::optional<QString> screenLabel, double aspectRatio,
           std::optional<QImage> backdrop, double deviceWidth, double titleSize, QWidget* actions = nullptr,
           QWidget* parent = nullptr);

    GalleryHeader* header() const { return header_; }
    QWidget* actions() const { return actions_; }
    TWNote* note() const { return note_; }
    QWidget* stage() const { return stage_; }
    FillImage* backdrop() const { return backdrop_; }
    TWDevice* device() const { return device_; }
    const TWHeroStage& stageGeometry() const { return geometry_; }

private:
    TWHeroStage geometry_;
    GalleryHeader* header_;
    QWidget* actions_ = nullptr;
    TWNote* note_ = nullptr;
    QWidget* stage_;
    FillImage* backdrop_;
    TWDevice* device_;
};

class TWShowcase : public DerivedPaletteSection {
public:
    TWShowcase(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent,
               std::optional<QString> lede, QImage screen, std::optional<QString> screenLabel, double aspectRatio,
               std::optional<QString> captionLead, std::optional<QString> caption, std::optional<QString> note,
               double deviceWidth, double plateHeight, double titleSize, QWidget* parent = nullptr);

    GalleryHeader* header() const { return header_; }
    QWidget* plate() const { return plate_; }
    TWDevice* device() const { return device_; }
    // The caption area, absent without a caption and a note.
    QWidget* captionArea() const { return captionArea_; }
    TWCaption* caption() const { return caption_; }
    TWNote* note() const { return note_; }

private:
    GalleryHeader* header_;
    QWidget* plate_;
    TWDevice* device_;
    QWidget* captionArea_ = nullptr;
    TWCaption* caption_ = nullptr;
    TWNote* note_ = nullptr;
};

class TWCover : public DerivedPaletteSection {
public:
    TWCover(std::optional<QString> eyebrow, const QString& title, std::optional<QString> accent, std::optional<QString> lede,
            std::optional<QImage> image, std::optional<QString> credit, double height, double titleSize,
            QWidget* parent = nullptr);

    GalleryHeader* header() const { return header_; }
    TWLabel* credit() const { return credit_; }
    FillImage* photo() const { return photo_; }
    // The space under the title block: 56 with a credit, 48 without.
    int headerBottom() const { return credit_ ? 56 : 48; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FillImage* photo_;
    QWidget* scrim_;
    GalleryHeader* header_;
    TWLabel* credit_ = nullptr;
};

} // namespace tw
