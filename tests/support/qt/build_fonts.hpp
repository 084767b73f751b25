#pragma once

// The kit's fonts as the build laid them out beside the executable. A test program runs outside that
// folder, so tests that need the typefaces register them from here.

#include <QString>

namespace pv::test {

QString buildFontBundle();
// Registers every kit font file of the build's bundle (once per file); true when all registered.
bool registerBuildFonts();

} // namespace pv::test
