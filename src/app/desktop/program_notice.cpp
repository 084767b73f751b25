/*
 * Builds the notice that senders start from: the texts are moved in, the default action gets an
 * empty label, and the hint and the icon both carry the desktop id.
 */
#include "desktop/program_notice.hpp"

namespace pv {

FreedesktopNotifier::Notice ProgramNotice::make(QString title, QString body) {
    FreedesktopNotifier::Notice notice{std::move(title),
                                       std::move(body),
                                       {QString::fromLatin1(FreedesktopNotifier::defaultAction), QString()},
                                       {},
                                       QString::fromLatin1(icon)};
    notice.hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(XdgAutostart::desktopID));
    return notice;
}

} // namespace pv
