/*
 * Checks drawing artwork from a three by three sheet or a separate mark, decoding image files
 * under a size cap, and finding the build's images by name. Drawing tests use a generated sheet
 * whose colours tell which cell was taken, and read back single pixels. Decoding tests write their
 * own files to a temporary folder, while the last test joins lookup and decoding on the real
 * bundle.
 */
#include "offscreen_application.hpp"
#include "temp_folder.hpp"
#include "theme/vorix_artwork.hpp"
#include "theme/vorix_resources.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>

namespace pv {
namespace {

using Artwork = test::OffscreenApplicationTest;

// A sheet of nine flat cells, each its own colour.
QImage sheet() {
    QImage image(90, 90, QImage::Format_ARGB32);
    QPainter p(&image);
    // Cells run row by row: i % 3 is the column and i / 3 the row. Cell 5 starts at x 60, y 30 and
    // has the colour 110, 100, 100.
    for (int i = 0; i < 9; ++i)
        p.fillRect((i % 3) * 30, (i / 3) * 30, 30, 30, QColor(20 * i + 10, 200 - 20 * i, 100));
    return image;
}

// Must use the same formula as sheet(), since the tests compare drawn pixels with it.
QColor cellColor(int topic) {
    return QColor(20 * topic + 10, 200 - 20 * topic, 100);
}

QImage drawn(const QSize& size, bool brand, int topic, const std::optional<QImage>& mark,
             const std::optional<QImage>& sheet) {
    QImage out(size, QImage::Format_ARGB32);
    // A new QImage has undefined contents; clearing it makes alpha 0 mean that nothing was drawn
    // there.
    out.fill(Qt::transparent);
    QPainter p(&out);
    VorixArtwork::draw(p, size, brand, topic, mark, sheet);
    return out;
}

TEST_F(Artwork, EachTopicShowsItsCellAndOthersNothing) {
    const QSize size(40, 40);
    // First, middle and last cell, sampled near two opposite corners to show that the cell fills
    // the view.
    for (int topic : {0, 4, 8}) {
        const QImage image = drawn(size, false, topic, std::nullopt, sheet());
        EXPECT_EQ(image.pixelColor(2, 2), cellColor(topic)) << topic;
        EXPECT_EQ(image.pixelColor(37, 37), cellColor(topic)) << topic;
    }
    // Values on both sides of the range 0 to 8. A check of the column alone would miss some: 9 % 3
    // and -3 % 3 are both 0.
    for (int topic : {9, -1, -3}) {
        const QImage image = drawn(size, false, topic, std::nullopt, sheet());
        bool any = false;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                any = any || image.pixelColor(x, y).alpha() > 0;
        EXPECT_FALSE(any) << topic;
    }
    // Twice as wide as high: the cell is stretched over the whole view.
    const QImage wide = drawn(QSize(80, 40), false, 5, std::nullopt, sheet());
    // These points lie near the left and right edges. A cell kept square and centred would cover x
    // 20 to 59 and leave both transparent.
    EXPECT_EQ(wide.pixelColor(1, 20), cellColor(5));
    EXPECT_EQ(wide.pixelColor(78, 20), cellColor(5));
    // The mark when asked for and present; the cell when it is missing.
    QImage mark(10, 10, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    // Topic 4 is passed too, so the brand flag decides between mark and cell.
    EXPECT_EQ(drawn(size, true, 4, mark, sheet()).pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(drawn(size, true, 4, std::nullopt, sheet()).pixelColor(20, 20), cellColor(4));
    EXPECT_EQ(drawn(size, false, 4, std::nullopt, std::nullopt).pixelColor(20, 20).alpha(), 0);
    VorixArtwork view(false, 4);
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Artwork, DecodingIsCappedAndNeverEnlarges) {
    const test::TempFolder folder("pv-artwork");
    const QString big = QString::fromStdString((folder / "big.png").string());
    QImage(2000, 1000, QImage::Format_RGB32).save(big);
    const auto capped = DecodedArtwork::image(big, 432);
    ASSERT_TRUE(capped);
    // The longer side is cut to 432 and the other follows in proportion: 1000 * 432 / 2000 = 216.
    EXPECT_EQ(capped->size(), QSize(432, 216));
    EXPECT_EQ(DecodedArtwork::image(big, 4000)->size(), QSize(2000, 1000));
    // A cap of zero yields no image, as does a missing path.
    EXPECT_FALSE(DecodedArtwork::image(big, 0));
    EXPECT_FALSE(DecodedArtwork::image(std::nullopt, 128));
    const QString broken = QString::fromStdString((folder / "broken.png").string());
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG not really");
    // Closing writes out the buffered bytes, so the decoder meets the broken content and not an
    // empty file.
    file.close();
    EXPECT_FALSE(DecodedArtwork::image(broken, 128));
}

TEST_F(Artwork, TheBuildsArtworkIsFoundInItsBundle) {
    const QString bundle = QStringLiteral(PV_PROGRAM_DIR "/artwork");
    const auto mark = VorixResources::url("PulseVorix", bundle);
    ASSERT_TRUE(mark);
    const auto sheet = DecodedArtwork::image(VorixResources::url("PageDoodles", bundle), 432);
    ASSERT_TRUE(sheet);
    // A side of 432 splits into three cells of 144 pixels.
    EXPECT_EQ(sheet->size(), QSize(432, 432));
    EXPECT_EQ(DecodedArtwork::image(mark, 128)->size(), QSize(128, 128));
    EXPECT_FALSE(VorixResources::url("Missing", bundle));
    EXPECT_FALSE(VorixResources::url("PulseVorix", std::nullopt));
}

} // namespace
} // namespace pv
