/*
 * Finds PNG files in the artwork bundle and decodes them into images no larger than a given cap. A
 * missing bundle or file, or a failed decode, becomes an empty optional that is passed on to the
 * caller. The PulseArtwork accessors keep their first result in function statics, so an empty
 * result also stays for the life of the process.
 */
#include "theme/vorix_resources.hpp"

#include "kit/tw_resources.hpp"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace pv {

std::optional<QString> VorixResources::url(const QString& resource) {
    return url(resource, tw::TWResources::bundle(QString::fromLatin1(bundleName)));
}

std::optional<QString> VorixResources::url(const QString& resource, const std::optional<QString>& bundle) {
    if (!bundle) return std::nullopt;
    const QString path = QDir(*bundle).filePath(resource + QStringLiteral(".png"));
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

std::optional<QImage> DecodedArtwork::image(const std::optional<QString>& path, int maximumPixels) {
    if (!path || maximumPixels < 1) return std::nullopt;
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The cap is worked out from the size known before decoding, so a file whose reader cannot
    // report one yields nothing.
    if (!size.isValid()) return std::nullopt;
    // The reader reports the stored size; a quarter turn swaps the sides, which does not change the cap.
    const int longer = std::max(size.width(), size.height());
    if (longer > maximumPixels) {
        const double scale = double(maximumPixels) / longer;
        // Each side is kept at 1 or more, since a thin image could round to 0: 1000 x 2 under a
        // cap of 128 has scale 0.128 and becomes 128 x 1.
        size = QSize(std::max(1, int(std::lround(size.width() * scale))),
                     std::max(1, int(std::lround(size.height() * scale))));
        // Has to be set before read(), which then delivers the image at this size.
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

const std::optional<QImage>& PulseArtwork::mark() {
    static const std::optional<QImage> image =
        DecodedArtwork::image(VorixResources::url(QString::fromLatin1(VorixResources::mark)), 128);
    return image;
}

const std::optional<QImage>& PulseArtwork::sheet() {
    static const std::optional<QImage> image =
        DecodedArtwork::image(VorixResources::url(QString::fromLatin1(VorixResources::doodleSheet)), 432);
    return image;
}

const std::optional<QImage>& PulseArtwork::appIcon() {
    static const std::optional<QImage> image =
        DecodedArtwork::image(VorixResources::url(QString::fromLatin1(VorixResources::mark)), 256);
    return image;
}

} // namespace pv
