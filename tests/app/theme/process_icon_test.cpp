// Process icons: the outermost bundle's icon, rendered once per bundle into a cache bounded by count and
// cost and emptied when no window shows; the monogram for everything else; the own icon for the own process.

#include "theme/process_icon.hpp"

#include "live_fixtures.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/pulse_theme.hpp"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <map>

#include <sys/stat.h>

namespace pv {
namespace {

using test::Proc;

class ProcessIcons : public test::OffscreenApplicationTest {
protected:
    // Counts renders per path; paints each bundle in its own colour.
    ProcessIconCache cache{[this](const QString& path) -> std::optional<QImage> {
        ++renders[path];
        if (path.contains(QStringLiteral("Broken"))) return std::nullopt;
        QImage image(ProcessIconCache::renderPixels, ProcessIconCache::renderPixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(Qt::red));
        return image;
    }};
    std::map<QString, int> renders;

    static QImage paintOf(const LiveProcess& p, std::int64_t ownPid, ProcessIconCache& cache) {
        QImage own(56, 56, QImage::Format_ARGB32_Premultiplied);
        own.fill(QColor(Qt::green));
        own.setDevicePixelRatio(2);
        QImage canvas(ProcessIcon::side, ProcessIcon::side, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        ProcessIcon::paint(painter, QRectF(0, 0, ProcessIcon::side, ProcessIcon::side), p, ownPid, cache, own);
        painter.end();
        return canvas;
    }
};

TEST_F(ProcessIcons, OutermostBundleRenderedOncePerPath) {
    const auto nested = cache.icon("/Applications/Outer.app/Contents/Library/Inner.app/Contents/MacOS/tool");
    ASSERT_TRUE(nested);
    EXPECT_EQ(renders, (std::map<QString, int>{{QStringLiteral("/Applications/Outer.app"), 1}}));
    EXPECT_EQ(nested->devicePixelRatio(), 2.0);
    EXPECT_EQ(nested->size() / nested->devicePixelRatio(), QSizeF(32, 32));

    // A second process of the same application is a cache hit.
    EXPECT_TRUE(cache.icon("/Applications/Outer.app/Contents/MacOS/Outer"));
    EXPECT_EQ(renders[QStringLiteral("/Applications/Outer.app")], 1);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.totalCost(), 64 * 4 * 64);

    // No bundle: nothing asked, nothing stored. ".APP" is not a bundle.
    EXPECT_FALSE(cache.icon("/usr/bin/zsh"));
    EXPECT_FALSE(cache.icon("/Applications/Loud.APP/Contents/MacOS/loud"));
    EXPECT_EQ(renders.size(), 1u);

    // A bundle that cannot be rendered stores nothing and is tried again next time.
    EXPECT_FALSE(cache.iconForAppPath(QStringLiteral("/Applications/Broken.app")));
    EXPECT_FALSE(cache.iconForAppPath(QStringLiteral("/Applications/Broken.app")));
    EXPECT_EQ(renders[QStringLiteral("/Applications/Broken.app")], 2);
    EXPECT_EQ(cache.count(), 1);

    // Emptied (no window visible): the next look renders again.
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_TRUE(cache.iconForAppPath(QStringLiteral("/Applications/Outer.app")));
    EXPECT_EQ(renders[QStringLiteral("/Applications/Outer.app")], 2);
}

TEST_F(ProcessIcons, CacheStaysWithinItsCostAndCountLimits) {
    // 64 x 64 ARGB bitmaps cost 16 KiB each, so the 2 MiB limit holds 128 of them, fewer than the 160 count.
    for (int i = 0; i < 200; ++i) cache.iconForAppPath(QStringLiteral("/Applications/A%1.app").arg(i));
    EXPECT_EQ(cache.count(), 128);
    EXPECT_LE(cache.totalCost(), ProcessIconCache::costLimit);
    // The least recently used went; a recently used one stays.
    EXPECT_FALSE(cache.contains(QStringLiteral("/Applications/A0.app")));
    EXPECT_TRUE(cache.contains(QStringLiteral("/Applications/A199.app")));

    // With small bitmaps the count limit binds.
    ProcessIconCache small([](const QString&) {
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        return std::optional<QImage>(image);
    });
    for (int i = 0; i < 200; ++i) small.iconForAppPath(QStringLiteral("/Applications/B%1.app").arg(i));
    EXPECT_EQ(small.count(), ProcessIconCache::countLimit);
    small.iconForAppPath(QStringLiteral("/Applications/B40.app")); // touched: now the most recent
    small.iconForAppPath(QStringLiteral("/Applications/C.app"));
    EXPECT_TRUE(small.contains(QStringLiteral("/Applications/B40.app")));
    EXPECT_FALSE(small.contains(QStringLiteral("/Applications/B41.app")));
}

TEST_F(ProcessIcons, OwnProcessBundleAndMonogramPaintDifferently) {
    const LiveProcess zsh = Proc{.pid = 500, .name = "zsh", .executable = "/usr/bin/zsh"}.build();
    const LiveProcess app = Proc{.pid = 501, .name = "Outer", .executable = "/Applications/Outer.app/Contents/MacOS/Outer"}.build();
    const QImage monogram = paintOf(zsh, 1, cache);
    const QImage bundle = paintOf(app, 1, cache);
    // The bundle's red bitmap fills the box; the monogram draws its tinted plate and letters.
    EXPECT_EQ(bundle.pixelColor(14, 14), QColor(Qt::red));
    EXPECT_NE(monogram.pixelColor(14, 2), QColor(Qt::red));
    EXPECT_NE(monogram.pixelColor(2, 14), QColor(Qt::black)); // the plate reaches the box's edge
    // The application itself shows its own icon even inside a bundle, whatever the cache holds.
    EXPECT_EQ(paintOf(app, 501, cache).pixelColor(14, 14), QColor(Qt::green));
}

// The product's renderer draws the icon a bundle declares; a bundle that declares none, like a plain folder
// named ".app", gets the "app" symbol, never the file manager's folder icon.
TEST_F(ProcessIcons, BundlesShowTheIconTheyDeclareAndElseTheAppSymbol) {
    test::TempFolder tree("pv-bundle-icons");
    const QString root = QString::fromStdString(tree.path().string());
    QDir().mkpath(root + "/Declared.app/Contents/Resources");
    QDir().mkpath(root + "/Bare.app");
    QFile info(root + "/Declared.app/Contents/Info.plist");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<plist version=\"1.0\"><dict><key>CFBundleIconFile</key><string>icon.png</string></dict></plist>");
    info.close();
    QImage picture(256, 128, QImage::Format_ARGB32);
    picture.fill(QColor(Qt::magenta));
    ASSERT_TRUE(picture.save(root + "/Declared.app/Contents/Resources/icon.png"));

    const auto declared = ProcessIconCache::renderFromBundle(root + "/Declared.app");
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->size(), QSize(ProcessIconCache::renderPixels, ProcessIconCache::renderPixels));
    // Fitted, proportions kept: the wide picture fills the middle band and leaves the top clear.
    EXPECT_EQ(declared->pixelColor(32, 32), QColor(Qt::magenta));
    EXPECT_EQ(declared->pixelColor(32, 4).alpha(), 0);
    EXPECT_FALSE(ProcessIconCache::renderFromBundle(root + "/Bare.app"));

    const auto shown = [](const QString& path) {
        AppBundleIcon icon(path, 28);
        return icon.grab().toImage();
    };
    const QImage appSymbol = shown(root + "/Bare.app");
    EXPECT_EQ(shown(root + "/Nowhere.app"), appSymbol);
    EXPECT_NE(shown(root + "/Declared.app"), appSymbol);
}

// A Linux application is its desktop entry: Icon= gives a picture's path or a theme name; a path is read only
// as a plain file, so a pipe in its place never holds the window.
TEST_F(ProcessIcons, DesktopEntriesShowTheirIconFromAPathAndNeverWaitOnIt) {
    test::TempFolder tree("pv-entry-icons");
    const QString root = QString::fromStdString(tree.path().string());
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(QColor(Qt::magenta));
    ASSERT_TRUE(picture.save(root + "/demo.png"));
    ASSERT_EQ(mkfifo((tree.path() / "pipe.png").c_str(), 0600), 0);
    const auto entry = [&](const QString& name, const QString& icon) {
        QFile file(root + "/" + name + ".desktop");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + icon + "\n").toUtf8());
        return file.fileName();
    };

    const auto drawn = ProcessIconCache::renderFromBundle(entry("Demo", root + "/demo.png"));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pixelColor(32, 32), QColor(Qt::magenta));
    EXPECT_FALSE(ProcessIconCache::renderFromBundle(entry("Piped", root + "/pipe.png")));
    EXPECT_FALSE(ProcessIconCache::renderFromBundle(entry("Themed", QStringLiteral("no-such-icon-anywhere"))));
    EXPECT_FALSE(ProcessIconCache::renderFromBundle(root + "/Missing.desktop"));

    // A process of the application is drawn with that icon, whatever its executable.
    LiveProcess::Labels labels;
    labels.appPath = entry("Demo", root + "/demo.png").toStdString();
    const LiveProcess process(ProcessIdentity{7, 1}, 1, 0, "demo", "/opt/demo/demo", {}, std::nullopt, 0, false,
                              false, {}, false, std::nullopt, std::nullopt, std::nullopt, labels);
    ProcessIconCache real;
    ASSERT_TRUE(real.icon(process));
    EXPECT_EQ(real.icon(process)->pixelColor(32, 32), QColor(Qt::magenta));
}

// The monogram's plate is drawn once per device scale and placement: a plate kept for one placement is never
// copied to another, and emptying the cache drops the plates with the bundle icons.
TEST_F(ProcessIcons, MonogramPlatesFollowScaleAndPlacement) {
    const LiveProcess zsh = Proc{.pid = 500, .name = "zsh", .executable = "/usr/bin/zsh"}.build();
    const auto painted = [&](ProcessIconCache& with, double scale, QPointF at) {
        QImage canvas(static_cast<int>(40 * scale), static_cast<int>(40 * scale), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(scale);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        ProcessIcon::paint(painter, QRectF(at, QSizeF(ProcessIcon::side, ProcessIcon::side)), zsh, 1, with);
        return canvas;
    };
    struct Placement {
        double scale;
        QPointF at;
    };
    const std::vector<Placement> placements{{1, {4, 4.5}}, {1, {4, 4}}, {1, {4.25, 4.75}}, {2, {4, 4.5}}, {2, {4, 4.25}}};
    for (int round = 0; round < 2; ++round) {
        for (const Placement& p : placements) {
            ProcessIconCache fresh{[](const QString&) { return std::optional<QImage>(); }};
            EXPECT_EQ(painted(cache, p.scale, p.at), painted(fresh, p.scale, p.at))
                << p.scale << " " << p.at.x() << "," << p.at.y() << " round " << round;
        }
    }
    // The placements really differ: the plate's edge falls on other pixels.
    EXPECT_NE(painted(cache, 1, {4, 4.5}), painted(cache, 1, {4, 4}));
    EXPECT_EQ(cache.plateCount(), static_cast<int>(placements.size()));
    cache.clear();
    EXPECT_EQ(cache.plateCount(), 0);
}

} // namespace
} // namespace pv
