#include "desktop/desktop_trash.hpp"

#include <QFile>
#include <QString>

namespace pv {

std::optional<std::string> DesktopTrash::moveToTrash(const std::string& path) {
    QString inTrash;
    if (!QFile::moveToTrash(QString::fromStdString(path), &inTrash)) return std::nullopt;
    return inTrash.toStdString();
}

} // namespace pv
