#pragma once

// The application's artwork: two PNG files in its own resource bundle, looked up the same way as the
// kit's bundle (installed layout first, then beside the executable), decoded once at a bounded size.

#include <QImage>
#include <QString>
#include <optional>

namespace pv {

struct VorixResources {
    static constexpr const char* bundleName = "artwork";
    static constexpr const char* mark = "PulseVorix";
    static constexpr const char* doodleSheet = "PageDoodles";

    // The PNG of that base name in the bundle, or nothing.
    static std::optional<QString> url(const QString& resource);
    // The same lookup below a given bundle folder.
    static std::optional<QString> url(const QString& resource, const std::optional<QString>& bundle);

    VorixResources() = delete;
};

struct DecodedArtwork {
    // Decodes `path` straight into an image whose longer side is at most `maximumPixels` (never
    // enlarged), with the file's orientation applied. Nothing for no path, a cap below 1 or a file that
    // does not decode.
    static std::optional<QImage> image(const std::optional<QString>& path, int maximumPixels);

    DecodedArtwork() = delete;
};

// The process-wide decoded images, each decoded once on first use: the product mark (128 px), the
// doodle sheet (432 px, so one cell is at most 144 px) and the application icon (256 px).
struct PulseArtwork {
    static const std::optional<QImage>& mark();
    static const std::optional<QImage>& sheet();
    static const std::optional<QImage>& appIcon();

    PulseArtwork() = delete;
};

} // namespace pv
