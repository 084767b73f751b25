/*
 * Sends each address to one opener shared by the whole process, or to the desktop when none is
 * set.
 */
#include "footer/tw_url_opener.hpp"

#include <QDesktopServices>

namespace tw {

namespace {

TWURLOpener& current() {
    static TWURLOpener opener;
    return opener;
}

} // namespace

void twOpenURL(const QUrl& url) {
    if (current())
        current()(url);
    else
        QDesktopServices::openUrl(url);
}

TWURLOpener twSetURLOpener(TWURLOpener opener) {
    // Moved out before the replacement, so the caller can put it back.
    TWURLOpener previous = std::move(current());
    current() = std::move(opener);
    return previous;
}

} // namespace tw
