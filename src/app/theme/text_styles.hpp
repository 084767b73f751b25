#pragma once

// The system text styles the pages write in, at their sizes in logical pixels (a point of the desktop's
// type scale is a pixel here). The family is the system's general font; `monospaced` is its fixed font;
// `theme` is the theme's own face.

#include <QFont>

namespace pv {

struct TextStyles {
    static constexpr int largeTitlePixels = 26;
    static constexpr int titlePixels = 22;
    static constexpr int title2Pixels = 17;
    static constexpr int title3Pixels = 15;
    static constexpr int headlinePixels = 13;
    static constexpr int bodyPixels = 13;
    static constexpr int calloutPixels = 12;
    static constexpr int subheadlinePixels = 11;
    static constexpr int footnotePixels = 10;
    static constexpr int captionPixels = 10;

    static QFont system(int pixels, QFont::Weight weight = QFont::Normal);
    // What text without a style of its own is set in under the application theme: the palette's sans
    // family at 16 px (the kit's theme default), 13 px in the process table.
    static constexpr int themePixels = 16;
    static constexpr int tablePixels = 13;
    static QFont theme(QFont::Weight weight = QFont::Normal, int pixels = themePixels);
    static QFont monospaced(int pixels, QFont::Weight weight = QFont::Normal);

    static QFont title2(QFont::Weight weight = QFont::Normal) { return system(title2Pixels, weight); }
    static QFont headline() { return system(headlinePixels, QFont::Bold); }
    static QFont body(QFont::Weight weight = QFont::Normal) { return system(bodyPixels, weight); }
    static QFont callout(QFont::Weight weight = QFont::Normal) { return system(calloutPixels, weight); }
    static QFont subheadline(QFont::Weight weight = QFont::Normal) { return system(subheadlinePixels, weight); }
    static QFont caption(QFont::Weight weight = QFont::Normal) { return system(captionPixels, weight); }

    TextStyles() = delete;
};

} // namespace pv
