#pragma once

// A scroll area whose content is read, not pressed (the targets of a stop, the sessions of the tray panel):
// a Tab stop only while it holds more than it shows, so the arrow keys can scroll it, and then the style
// draws the focus ring round it. While everything shows, Tab passes it by.

class QAbstractScrollArea;

namespace pv {

void stopWhileScrolling(QAbstractScrollArea* area);

} // namespace pv
