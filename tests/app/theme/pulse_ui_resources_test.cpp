/*
 * Checks that the interface fonts are registered as a whole or not at all. Tests pass either the
 * build's own bundle or a copy spoiled in one file, then compare the returned flag with the kit's
 * count of registered files, 50 or 0. That count belongs to the process, so it carries over
 * between calls within a test.
 */
#include "build_fonts.hpp"
#include "kit/tw_fonts.hpp"
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/pulse_ui_resources.hpp"

#include <QDir>
#include <QFile>
#include <functional>

namespace pv {
namespace {

// Each test runs in its own process (ctest runs them one by one), so the registration count starts at 0.
class UIResources : public test::OffscreenApplicationTest {
protected:
    // A copy of the build's bundle that `damage` may spoil.
    static QString copyBundle(const test::TempFolder& root, const std::function<void(const QDir& fonts)>& damage) {
        const QDir bundle(QString::fromStdString((root / "tidewell-ui").string()));
        const QDir fonts(bundle.filePath(QString::fromLatin1(tw::TWFonts::fontsFolder)));
        // The target folder has to exist before the loop, since QFile::copy doesn't create missing
        // folders.
        QDir().mkpath(fonts.path());
        const QDir source(QDir(test::buildFontBundle()).filePath(QString::fromLatin1(tw::TWFonts::fontsFolder)));
        for (const auto& file : tw::TWFonts::allInstanceFiles())
            QFile::copy(source.filePath(file), fonts.filePath(file));
        // Damage comes after copying, so it works on a full set of files. An empty function is
        // skipped and leaves the copy as it is.
        if (damage) damage(fonts);
        return bundle.path();
    }
    const test::TempFolder folder{"pv-ui-resources"};
};

TEST_F(UIResources, ACompleteBundleRegistersEveryFileOnce) {
    EXPECT_TRUE(PulseUIResources::registerFonts(test::buildFontBundle()));
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 50);
    // The second call succeeds as well, and the count stays at 50 instead of growing to 100.
    EXPECT_TRUE(PulseUIResources::registerFonts(test::buildFontBundle()));
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 50);
}

TEST_F(UIResources, FontsTheKitRegisteredCountAsRegistered) {
    ASSERT_TRUE(test::registerBuildFonts());
    EXPECT_TRUE(PulseUIResources::registerFonts(test::buildFontBundle()));
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 50);
}

TEST_F(UIResources, AMissingFileRegistersNothing) {
    const QString bundle = copyBundle(folder, [](const QDir& fonts) {
        // One file of the 50 is gone; the others are intact, yet none of them may be registered.
        QFile::remove(fonts.filePath("Fraunces_800ExtraBold_Italic.ttf"));
    });
    EXPECT_FALSE(PulseUIResources::registerFonts(bundle));
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 0);
}

TEST_F(UIResources, ATruncatedOrForeignFileRegistersNothing) {
    const QString truncated = copyBundle(folder, [](const QDir& fonts) {
        QFile file(fonts.filePath("Geist_500Medium.ttf"));
        // ASSERT_TRUE returns from the enclosing function, here just the lambda, which must
        // therefore return void.
        ASSERT_TRUE(file.resize(1024));
    });
    EXPECT_FALSE(PulseUIResources::registerFonts(truncated));
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 0);

    // A second folder is needed because QFile::copy refuses to overwrite: in the first one the
    // shortened Geist file would remain and could cause the failure by itself.
    const test::TempFolder other("pv-ui-resources");
    const QString foreign = copyBundle(other, [](const QDir& fonts) {
        QFile file(fonts.filePath("Figtree_300Light.ttf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed and flushed when the lambda ends, before registerFonts reads it.
        file.write("not a font at all");
    });
    EXPECT_FALSE(PulseUIResources::registerFonts(foreign));
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 0);
}

TEST_F(UIResources, NoBundleIsNotLoaded) {
    // No path and a path to nothing are both reported as failure.
    EXPECT_FALSE(PulseUIResources::registerFonts(std::nullopt));
    EXPECT_FALSE(PulseUIResources::registerFonts(QString::fromStdString((folder / "nowhere.bundle").string())));
    // A test program lies outside the build's program folder, where no bundle is.
    EXPECT_EQ(PulseUIResources::fontBundle(), std::nullopt);
    EXPECT_FALSE(PulseUIResources::loaded());
    EXPECT_EQ(tw::TWFonts::registeredFileCount(), 0);
}

} // namespace
} // namespace pv
