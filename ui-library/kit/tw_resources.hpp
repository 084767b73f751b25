#pragma once

// Where the program's resource bundles are: plain folders named after the bundle, found first in the
// installed layout (<prefix>/share/pulsevorix/<bundle>, next to <prefix>/bin where the executable runs),
// then beside the executable itself (a build folder). The executable's folder comes from the kernel,
// never from argv[0], which is a bare name when the program was found on PATH.

#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

struct TWResources {
    // The candidate folders for a bundle, in lookup order, for a program in `programFolder`.
    static QStringList candidates(const QString& bundleName, const QString& programFolder);
    // The first candidate that exists for the running program, or nothing.
    static std::optional<QString> bundle(const QString& bundleName);
    // The folder of the running executable (from /proc/self/exe); empty when unreadable.
    static QString programFolder();

    TWResources() = delete;
};

} // namespace tw
