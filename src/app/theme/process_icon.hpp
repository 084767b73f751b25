#pragma once

// The small icon in front of every process: PulseVorix's own icon for its own process, the icon of the
// application it belongs to (the bundle its executable runs from, or the desktop entry of the application
// unit it runs in, whose Icon= names a theme icon or a picture), or a two-letter monogram for anything else.
// Application icons are
// rendered once at 64 x 64 pixels (32 logical pixels at 2x) into a bounded cache that the live model empties
// whenever no window is visible, so a hidden application holds no icon bitmaps. The monogram's rounded plate
// is drawn once per device scale and placement and its letters laid out once, in the same cache.

#include <QImage>
#include <QString>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "process/live_process.hpp"
#include "theme/shaped_texts.hpp"
#endif

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>

class QPainter;

namespace pv {

class ProcessIconCache {
public:
    static constexpr int countLimit = 160;
    static constexpr qint64 costLimit = 2'097'152;
    static constexpr int renderPixels = 64;

    // Renders the icon of the bundle at a path into a renderPixels square, or nothing.
    using Renderer = std::function<std::optional<QImage>(const QString& bundlePath)>;

    // The icon the bundle declares for itself, fitted into a 64 x 64 bitmap; nothing when it declares none
    // or its file is not an image this machine can read. For a desktop entry (a path ending in ".desktop"),
    // the icon its Icon= names.
    static std::optional<QImage> renderFromBundle(const QString& bundlePath);
    // A desktop entry's Icon=: an absolute path is a picture read as it is, anything else a name looked up
    // in the icon theme.
    static std::optional<QImage> renderDesktopIcon(const QString& icon);

    explicit ProcessIconCache(Renderer renderer = &renderFromBundle);

    // The process-wide cache of the live pages.
    static ProcessIconCache& images();

    // The icon of the outermost application bundle holding the executable; nothing outside a bundle.
    std::optional<QImage> icon(const std::string& executable);
    // The icon of the process's application: its application path's, else the bundle of its executable's.
    std::optional<QImage> icon(const LiveProcess& process);
    // The bundle's icon, from the cache or rendered and stored; nothing when it cannot be rendered.
    std::optional<QImage> iconForAppPath(const QString& bundlePath);

    // The monogram's plate as a device shows it `scale` device pixels per logical pixel, its top left corner
    // `fraction` of a device pixel into the pixel it starts in: the same pixels the plate's path fills there.
    const QImage& monogramPlate(double scale, const QPointF& fraction);
    // The monograms' letters, laid out once.
    ShapedTexts& monogramLetters() { return letters_; }

    // Drops every entry, plate and laid out letter.
    void clear();
    int count() const { return static_cast<int>(entries_.size()); }
    qint64 totalCost() const { return cost_; }
    bool contains(const QString& bundlePath) const { return index_.contains(bundlePath); }
    int plateCount() const { return static_cast<int>(plates_.size()); }

private:
    struct Entry {
        QString path;
        QImage image;
        qint64 cost = 0;
    };
    void evictBeyondLimits();

    Renderer renderer_;
    // Most recently used first.
    std::list<Entry> entries_;
    std::unordered_map<QString, std::list<Entry>::iterator> index_;
    qint64 cost_ = 0;
    struct Plate {
        double scale = 0;
        QPointF fraction;
        QImage image;
    };
    // A window shows one or two placements; a few more come with other scales.
    std::vector<Plate> plates_;
    ShapedTexts letters_;
};

// The icon of one process, 28 x 28 logical pixels.
class ProcessIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 28;

    // Paints the icon of `process` centred in `box`: own icon for `ownPid`, bundle icon, else monogram.
    static void paint(QPainter& painter, const QRectF& box, const LiveProcess& process, std::int64_t ownPid,
                      ProcessIconCache& cache = ProcessIconCache::images(), const QImage& ownIcon = ProcessIcon::ownIcon());
    // The monogram of `name` (ProcessRowTexts::monogram) on its plate, filling the square centred in `box`
    // (the icon's side when `box` is larger than one icon and no side is given).
    static void paintMonogram(QPainter& painter, const QRectF& box, const std::string& letters, double plateSide = side,
                              ProcessIconCache& cache = ProcessIconCache::images());
    // The application's icon at twice this size (null when the artwork is missing).
    static const QImage& ownIcon();
    // The process this program runs as.
    static std::int64_t ownPid();

    ProcessIcon(const LiveProcess& process, QWidget* parent = nullptr);
    void setProcess(const LiveProcess& process);
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LiveProcess process_;
};

// The icon of an application (its bundle or desktop entry) at a chosen side; without one, the monogram of
// its name as the process tables show it, or the "app" symbol where no name is known.
class AppBundleIcon : public QWidget {
    Q_OBJECT
public:
    AppBundleIcon(const QString& path, int size, QWidget* parent = nullptr, const QString& name = {});
    QSize sizeHint() const override { return {size_, size_}; }
    // Paints the icon of the bundle at `path` fitted into `box`, for views that draw their own parts.
    static void paint(QPainter& painter, const QRectF& box, const QString& path, const QString& name = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QString name_;
    int size_;
};

} // namespace pv
