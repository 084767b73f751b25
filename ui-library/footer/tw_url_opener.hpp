#pragma once

// Where the footer's links and assistant buttons send a web address: the desktop's browser, through
// Qt's URL handling. Tests put an opener of their own in its place.

#include <QUrl>
#include <functional>

namespace tw {

using TWURLOpener = std::function<void(const QUrl&)>;

void twOpenURL(const QUrl& url);
// Replaces the opener; returns the one it replaced. An empty opener restores the desktop's.
TWURLOpener twSetURLOpener(TWURLOpener opener);

} // namespace tw
