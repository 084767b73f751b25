/*
 * Maps logical font names to the files shipped for them, registers those files with Qt and builds
 * fonts by family and pixel size. The faces table drives the names: files() lists it and
 * instanceFiles() expands an entry into file names. registerOnce() passes the files found in the
 * bundle to addFontFile(), which keeps the set of registered paths under a mutex.
 */
#include "kit/tw_fonts.hpp"

#include "kit/tw_resources.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <cmath>
#include <mutex>
#include <set>

namespace tw {

namespace {

// The weights shipped for each face: the kit asks for light (300) to heavy (800) only.
constexpr std::array<const char*, 6> weightNames = {"300Light",    "400Regular", "500Medium",
                                                    "600SemiBold", "700Bold",    "800ExtraBold"};

// An entry stands for six files, one per weight, or a single one when regularOnly is set; the
// table below thus expands to 8 * 6 + 2 = 50 files.
struct Face {
    const char* logicalName;
    const char* filePrefix;
    bool italic;
    bool regularOnly;
};

constexpr std::array<Face, 10> faces = {{
    {"Figtree", "Figtree", false, false},
    {"Figtree-Italic", "Figtree", true, false},
    {"Newsreader", "Newsreader", false, false},
    {"Newsreader-Italic", "Newsreader", true, false},
    {"Geist", "Geist", false, false},
    {"GeistMono", "GeistMono", false, false},
    {"InstrumentSerif-Regular", "InstrumentSerif", false, true},
    {"InstrumentSerif-Italic", "InstrumentSerif", true, true},
    {"Fraunces", "Fraunces", false, false},
    {"Fraunces-Italic", "Fraunces", true, false},
}};

std::mutex registeredMutex;
// Callers hold registeredMutex while they use the set.
std::set<QString>& registeredFiles() {
    static std::set<QString> files;
    return files;
}

} // namespace

const std::array<QString, 10>& TWFonts::files() {
    static const std::array<QString, 10> names = [] {
        std::array<QString, 10> out;
        for (std::size_t i = 0; i < faces.size(); ++i)
            out[i] = QString::fromLatin1(faces[i].logicalName);
        return out;
    }();
    return names;
}

QStringList TWFonts::instanceFiles(const QString& logicalName) {
    for (const auto& face : faces) {
        if (logicalName != QLatin1String(face.logicalName)) continue;
        QStringList out;
        for (const char* weight : weightNames) {
            // A regularOnly face yields one name: InstrumentSerif-Italic becomes
            // InstrumentSerif_400Regular_Italic.ttf.
            if (face.regularOnly && QLatin1String(weight) != QLatin1String("400Regular")) continue;
            out << QStringLiteral("%1_%2%3.ttf")
                       .arg(QLatin1String(face.filePrefix), QLatin1String(weight),
                            face.italic ? QStringLiteral("_Italic") : QString{});
        }
        return out;
    }
    return {};
}

QStringList TWFonts::allInstanceFiles() {
    QStringList out;
    for (const auto& name : files())
        out << instanceFiles(name);
    return out;
}

void TWFonts::registerOnce() {
    static std::once_flag once;
    // The flag is spent even when no bundle is found, so the bundle has to be in place before the
    // first call; later calls do not look again.
    std::call_once(once, [] {
        const auto bundle = TWResources::bundle(QString::fromLatin1(bundleName));
        if (!bundle) return;
        const QDir folder(QDir(*bundle).filePath(QString::fromLatin1(fontsFolder)));
        for (const auto& file : allInstanceFiles())
            if (QFileInfo(folder.filePath(file)).isFile()) addFontFile(folder.filePath(file));
    });
}

bool TWFonts::addFontFile(const QString& path) {
    // The canonical path resolves links and relative parts, so one file reached by two paths
    // counts once. It is empty for a file that does not exist.
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return false;
    // Held across the check, the registration and the insert; otherwise two threads could both
    // miss the file and register it twice. A failed file is not recorded, so a later call tries it
    // again.
    std::lock_guard lock(registeredMutex);
    if (registeredFiles().contains(canonical)) return true;
    if (QFontDatabase::addApplicationFont(canonical) < 0) return false;
    registeredFiles().insert(std::move(canonical));
    return true;
}

int TWFonts::registeredFileCount() {
    std::lock_guard lock(registeredMutex);
    return static_cast<int>(registeredFiles().size());
}

// The limits rise, so each return covers the range from the previous limit: 349 is Light, 350
// Normal, 649 DemiBold.
QFont::Weight cssWeight(double weight) {
    if (weight < 350) return QFont::Light;
    if (weight < 450) return QFont::Normal;
    if (weight < 550) return QFont::Medium;
    if (weight < 650) return QFont::DemiBold;
    if (weight < 750) return QFont::Bold;
    return QFont::ExtraBold; // 750 and above, and not a number
}

QFont kitFont(const QString& family, double pixels, std::optional<QFont::Weight> weight, bool italic) {
    QFont font(family);
    // Qt needs a whole pixel size above zero: 18.5 becomes 19, and 0.4, which rounds to 0, becomes
    // 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(weight.value_or(QFont::Normal));
    font.setItalic(italic);
    return font;
}

} // namespace tw
