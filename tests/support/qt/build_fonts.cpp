/*
 * Finds the kit's fonts under a bundle folder fixed at compile time and registers them.
 */
#include "build_fonts.hpp"

#include "kit/tw_fonts.hpp"

#include <QDir>

namespace pv::test {

QString buildFontBundle() {
    return QStringLiteral(PV_KIT_BUNDLE_DIR);
}

bool registerBuildFonts() {
    const QDir fonts(QDir(buildFontBundle()).filePath(QString::fromLatin1(tw::TWFonts::fontsFolder)));
    bool all = true;
    // The call stands left of &&, so one failure does not skip the remaining files.
    for (const auto& file : tw::TWFonts::allInstanceFiles())
        all = tw::TWFonts::addFontFile(fonts.filePath(file)) && all;
    return all;
}

} // namespace pv::test
