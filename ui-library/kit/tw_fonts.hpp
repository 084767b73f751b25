#pragma once

// The kit's typefaces. Each logical font file of the list is shipped as static instance files, one per
// weight (Qt 6.4 only sees the default instance of a variable font), in the Fonts folder of the kit's
// bundle. Registration is guarded per file: Qt registers the same file again under a new id when asked
// twice, so a file registered once counts as registered for every later caller, the kit's own
// registration and the application's resource check alike.

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tw {

struct TWFonts {
    static constexpr const char* bundleName = "tidewell-ui";
    static constexpr const char* fontsFolder = "fonts";

    // The logical font files, in this order.
    static const std::array<QString, 10>& files();
    // The static files ("Figtree_600SemiBold.ttf", ...) that make up one logical file; empty for a name
    // outside the list.
    static QStringList instanceFiles(const QString& logicalName);
    // Every instance file of every logical file, in list order.
    static QStringList allInstanceFiles();

    // Registers the fonts of the kit's bundle once per process; files that are missing or fail are
    // skipped without a word. Safe to call from any thread, any number of times.
    static void registerOnce();
    // Registers one font file unless this process already did; true when it is registered (now or
    // before). Needs a QGuiApplication.
    static bool addFontFile(const QString& path);
    // How many distinct files this process registered.
    static int registeredFileCount();

    TWFonts() = delete;
};

// The kit's weights are CSS numbers; Qt is given its own enum, never the number (650 is bold here, while
// QFont would take it as semibold). Strict thresholds; not a number counts as heavy.
QFont::Weight cssWeight(double weight);

// A font of `family` at `pixels` logical pixels (never points: a point is 1.33 pixels at 96 dpi).
// Without a weight the family's regular face is used.
QFont kitFont(const QString& family, double pixels, std::optional<QFont::Weight> weight = std::nullopt,
              bool italic = false);

} // namespace tw
