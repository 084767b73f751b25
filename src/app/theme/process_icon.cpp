#include "theme/process_icon.hpp"

#include "common/regular_file.hpp"
#include "kit/tw_symbols.hpp"
#include "knowledge/bundle_icon.hpp"
#include "live/process_row_texts.hpp"
#include "platform/desktop_entry.hpp"
#include "process/process_understanding.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_resources.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pv {

namespace {

constexpr double monogramRadius = 7;
constexpr int monogramPixels = 10;
constexpr std::size_t maximumPlates = 16;

QColor plateColour() {
    return PulseTheme::mintInk.opacity(0.1).toQColor();
}

void fillPlate(QPainter& painter, const QRectF& frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(frame, monogramRadius, monogramRadius);
    painter.fillPath(shape, plateColour());
    painter.restore();
}

// A device scale the plates can be drawn at pixel for pixel: whole device pixels per logical pixel.
std::optional<double> plateScale(const QTransform& device) {
    if (device.type() > QTransform::TxScale || device.m11() != device.m22()) return std::nullopt;
    const double scale = device.m11();
    if (scale < 1 || scale > 4 || scale != std::floor(scale)) return std::nullopt;
    return scale;
}

} // namespace

// Scaled once rather than at every paint.
const QImage& ProcessIcon::ownIcon() {
    static const QImage image = [] {
        const auto& icon = PulseArtwork::appIcon();
        if (!icon) return QImage();
        QImage scaled = icon->scaled(ProcessIcon::side * 2, ProcessIcon::side * 2, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2);
        return scaled;
    }();
    return image;
}

namespace {

// Draws `image` scaled to fit `box`, centred, keeping its proportions.
void drawFitted(QPainter& painter, const QRectF& box, const QImage& image) {
    QSizeF size = image.size() / image.devicePixelRatio();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

QFont monogramFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(monogramPixels);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

namespace {

// A picture fitted into a renderPixels square; nothing for an empty one.
std::optional<QImage> squared(const QImage& picture) {
    constexpr int renderPixels = ProcessIconCache::renderPixels;
    if (picture.isNull()) return std::nullopt;
    QImage image(renderPixels, renderPixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (!painter.isActive()) return std::nullopt;
        drawFitted(painter, QRectF(0, 0, renderPixels, renderPixels), picture);
    }
    return image;
}

// Decoded straight at the size it is drawn at, however large the file's picture is.
QImage readScaled(QImageReader& reader) {
    constexpr int renderPixels = ProcessIconCache::renderPixels;
    if (QSize size = reader.size(); size.isValid()) {
        size.scale(renderPixels, renderPixels, Qt::KeepAspectRatio);
        reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

} // namespace

namespace {

// A picture held in memory, decoded at the size it is drawn at.
std::optional<QImage> decoded(const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return squared(readScaled(reader));
}

} // namespace

std::optional<QImage> ProcessIconCache::renderFromBundle(const QString& bundlePath) {
    // A Linux application is its desktop entry; only a bundle declares an icon file of its own.
    if (bundlePath.endsWith(QStringLiteral(".desktop"))) {
        const auto entry = DesktopEntry::read(bundlePath.toStdString(), RegularFile::Link::follow);
        if (!entry || entry->icon.empty()) return std::nullopt;
        return renderDesktopIcon(QString::fromStdString(entry->icon));
    }
    const auto bytes = BundleIcon::read(bundlePath.toStdString());
    if (!bytes) return std::nullopt;
    return decoded(*bytes);
}

std::optional<QImage> ProcessIconCache::renderDesktopIcon(const QString& icon) {
    if (icon.isEmpty()) return std::nullopt;
    if (icon.startsWith(u'/')) {
        // A picture's path, as the entry gives it: whatever sits there is read only as a plain file of at
        // most the size a bundle's icon may have, and never waited for.
        const auto bytes = RegularFile::read(icon.toStdString(), BundleIcon::maximumBytes, RegularFile::Link::follow);
        if (!bytes) return std::nullopt;
        return decoded(*bytes);
    }
    const QIcon themed = QIcon::fromTheme(icon);
    if (themed.isNull()) return std::nullopt;
    return squared(themed.pixmap(QSize(renderPixels, renderPixels)).toImage());
}

ProcessIconCache::ProcessIconCache(Renderer renderer) : renderer_(std::move(renderer)) {}

ProcessIconCache& ProcessIconCache::images() {
    static ProcessIconCache cache;
    return cache;
}

std::optional<QImage> ProcessIconCache::icon(const std::string& executable) {
    const auto bundle = ProcessUnderstanding::appPath(executable);
    if (!bundle) return std::nullopt;
    return iconForAppPath(QString::fromStdString(*bundle));
}

std::optional<QImage> ProcessIconCache::icon(const LiveProcess& process) {
    if (process.appPath()) return iconForAppPath(QString::fromStdString(*process.appPath()));
    return icon(process.executable());
}

std::optional<QImage> ProcessIconCache::iconForAppPath(const QString& bundlePath) {
    if (const auto found = index_.find(bundlePath); found != index_.end()) {
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->image;
    }
    std::optional<QImage> rendered = renderer_ ? renderer_(bundlePath) : std::nullopt;
    if (!rendered || rendered->isNull()) return std::nullopt;
    // 32 logical pixels drawn from 64 device pixels.
    rendered->setDevicePixelRatio(2);
    const qint64 cost = static_cast<qint64>(rendered->bytesPerLine()) * rendered->height();
    entries_.push_front(Entry{bundlePath, *rendered, cost});
    index_[bundlePath] = entries_.begin();
    cost_ += cost;
    evictBeyondLimits();
    return rendered;
}

void ProcessIconCache::evictBeyondLimits() {
    // The least recently used go first; the entry just stored stays even if it alone exceeds the cost limit.
    while (entries_.size() > 1 && (count() > countLimit || cost_ > costLimit)) {
        cost_ -= entries_.back().cost;
        index_.erase(entries_.back().path);
        entries_.pop_back();
    }
}

const QImage& ProcessIconCache::monogramPlate(double scale, const QPointF& fraction) {
    for (const Plate& plate : plates_)
        if (plate.scale == scale && plate.fraction == fraction) return plate.image;
    if (plates_.size() >= maximumPlates) plates_.clear();
    // One device pixel more than the plate, for the part of a pixel it starts into.
    const int pixels = static_cast<int>(std::ceil(ProcessIcon::side * scale)) + 1;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(fraction);
        painter.scale(scale, scale);
        fillPlate(painter, QRectF(0, 0, ProcessIcon::side, ProcessIcon::side));
    }
    plates_.push_back(Plate{scale, fraction, std::move(image)});
    return plates_.back().image;
}

void ProcessIconCache::clear() {
    entries_.clear();
    index_.clear();
    cost_ = 0;
    plates_.clear();
    letters_.clear();
}

std::int64_t ProcessIcon::ownPid() {
    // Asked for every row drawn: the program's own id is read once.
    static const std::int64_t own = QCoreApplication::applicationPid();
    return own;
}

void ProcessIcon::paint(QPainter& painter, const QRectF& box, const LiveProcess& process, std::int64_t ownPid,
                        ProcessIconCache& cache, const QImage& ownIcon) {
    if (process.id().pid == ownPid && !ownIcon.isNull()) {
        drawFitted(painter, box, ownIcon);
        return;
    }
    if (const auto image = cache.icon(process)) {
        drawFitted(painter, box, *image);
        return;
    }
    paintMonogram(painter, box, ProcessRowTexts::monogram(process), side, cache);
}

void ProcessIcon::paintMonogram(QPainter& painter, const QRectF& box, const std::string& letters, double plateSide,
                                ProcessIconCache& cache) {
    const QRectF frame(box.center() - QPointF(plateSide / 2.0, plateSide / 2.0), QSizeF(plateSide, plateSide));
    // A table paints hundreds of monograms; filling each plate's path cost more than copying its pixels.
    const QTransform device = painter.deviceTransform();
    if (const auto scale = plateSide == side ? plateScale(device) : std::nullopt) {
        const QPointF at = device.map(frame.topLeft());
        const QPointF whole(std::floor(at.x()), std::floor(at.y()));
        const QImage& plate = cache.monogramPlate(*scale, at - whole);
        painter.drawImage(QRectF(device.inverted().map(whole), QSizeF(plate.size()) / *scale), plate,
                          QRectF(plate.rect()));
    } else {
        fillPlate(painter, frame);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(PulseTheme::secondaryInk.toQColor());
    if (plateSide == side) {
        painter.setFont(monogramFont());
        cache.monogramLetters().draw(painter, frame, Qt::AlignCenter, QString::fromStdString(letters));
    } else {
        // Larger plates (a detail pane's) are few: their letters grow with them and are laid out as drawn.
        QFont font = monogramFont();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(monogramPixels * plateSide / side))));
        painter.setFont(font);
        painter.drawText(frame, Qt::AlignCenter, QString::fromStdString(letters));
    }
    painter.restore();
}

ProcessIcon::ProcessIcon(const LiveProcess& process, QWidget* parent) : QWidget(parent), process_(process) {
    setFixedSize(side, side);
    setAccessibleName({});
}

void ProcessIcon::setProcess(const LiveProcess& process) {
    process_ = process;
    update();
}

void ProcessIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), process_, ownPid());
}

AppBundleIcon::AppBundleIcon(const QString& path, int size, QWidget* parent, const QString& name)
    : QWidget(parent), path_(path), name_(name), size_(size) {
    setFixedSize(size, size);
}

void AppBundleIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), path_, name_);
}

void AppBundleIcon::paint(QPainter& painter, const QRectF& box, const QString& path, const QString& name) {
    if (const auto image = ProcessIconCache::images().iconForAppPath(path)) {
        drawFitted(painter, box, *image);
        return;
    }
    if (!name.isEmpty()) {
        ProcessIcon::paintMonogram(painter, box, ProcessRowTexts::monogram(name.toStdString()),
                                   std::min(box.width(), box.height()));
        return;
    }
    tw::TWSymbols::paint(painter, box, QStringLiteral("app"), PulseTheme::secondaryInk.toQColor());
}

} // namespace pv
