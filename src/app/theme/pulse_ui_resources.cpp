#include "theme/pulse_ui_resources.hpp"

#include "kit/tw_fonts.hpp"
#include "kit/tw_resources.hpp"

#include <QDir>
#include <QFileInfo>
#include <QRawFont>
#include <QStringList>
#include <mutex>

namespace pv {

std::optional<QString> PulseUIResources::fontBundle() {
    return tw::TWResources::bundle(QString::fromLatin1(tw::TWFonts::bundleName));
}

bool PulseUIResources::registerFonts(const std::optional<QString>& bundle) {
    if (!bundle) return false;
    const QDir fonts(QDir(*bundle).filePath(QString::fromLatin1(tw::TWFonts::fontsFolder)));
    // A logical file is there only when every one of its instance files is.
    QStringList paths;
    for (const auto& file : tw::TWFonts::allInstanceFiles()) {
        const QString path = fonts.filePath(file);
        if (!QFileInfo(path).isFile()) return false;
        paths << path;
    }
    // Every file is checked before any is registered, so a bad bundle registers nothing.
    for (const auto& path : paths)
        if (!QRawFont(path, 12).isValid()) return false;
    for (const auto& path : paths)
        if (!tw::TWFonts::addFontFile(path)) return false;
    return true;
}

bool PulseUIResources::loaded() {
    static std::once_flag once;
    static bool value = false;
    std::call_once(once, [] { value = registerFonts(fontBundle()); });
    return value;
}

} // namespace pv
