#pragma once

// The application's copy of the kit's fonts: found in the kit's bundle, checked, and registered once per
// process, by whichever comes first, the resource check of the entry point or the theme of a window.

#include <QString>
#include <optional>

namespace pv {

struct PulseUIResources {
    // The kit's bundle folder (installed layout first, then beside the executable), or nothing.
    static std::optional<QString> fontBundle();
    // Registers every instance file of every logical font file of the kit from `bundle`. False, with
    // nothing registered, when a file is missing or no font; false when registration fails (files
    // registered before stay registered). A file this process registered already counts as registered.
    static bool registerFonts(const std::optional<QString>& bundle);
    // registerFonts(fontBundle()), computed once on first read. Needs a QGuiApplication.
    static bool loaded();

    PulseUIResources() = delete;
};

} // namespace pv
