#include "desktop/desktop_trash.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

namespace pv {

namespace {

// Creates the missing folders of `folder`, each 0700 as the base-directory rules ask of the data home.
bool ensureFolder(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& component : folder) {
        prefix /= component;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::optional<std::string> DesktopTrash::moveToTrash(const std::string& path) {
    // Qt makes the home trash inside the data home but never makes the data home itself; without it, it
    // "moves" the file into a "files" folder of the working directory and reports success. A fresh account
    // may have no ~/.local/share yet.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome) || !ensureFolder(dataHome.toStdString()))
        return std::nullopt;
    QString inTrash;
    if (!QFile::moveToTrash(QString::fromStdString(path), &inTrash)) return std::nullopt;
    return inTrash.toStdString();
}

} // namespace pv
