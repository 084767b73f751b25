/*
 * Locates a resource bundle on disk: the running executable's folder is turned into an ordered
 * list of candidate paths, and the first one that is an existing folder wins.
 */
#include "kit/tw_resources.hpp"

#include <QDir>
#include <QFileInfo>

namespace tw {

QStringList TWResources::candidates(const QString& bundleName, const QString& programFolder) {
    // QDir would take an empty path as the current directory, so there are no candidates.
    if (programFolder.isEmpty()) return {};
    const QDir program(programFolder);
    return {QDir::cleanPath(program.filePath(QStringLiteral("../share/pulsevorix/") + bundleName)),
            QDir::cleanPath(program.filePath(bundleName))};
}

std::optional<QString> TWResources::bundle(const QString& bundleName) {
    for (const auto& candidate : candidates(bundleName, programFolder()))
        if (QFileInfo(candidate).isDir()) return candidate;
    return std::nullopt;
}

QString TWResources::programFolder() {
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return executable.isEmpty() ? QString{} : QFileInfo(executable).absolutePath();
}

} // namespace tw
