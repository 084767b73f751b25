#pragma once

// The tray's glyph drawn for one summary at one pixel ratio: the outline with its terminal around a dark
// body, and the marks the summary asks for in the three status colours. One entry is remembered, so asking again for the
// summary last drawn returns the same image and only a new summary is drawn.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "agents/agent_menu_summary.hpp"
#endif

#include <QColor>
#include <QImage>

namespace pv {

struct AgentStatusGlyph {
    // 33 x 18 logical pixels at `ratio` device pixels each.
    static QImage image(const AgentMenuSummary& summary, qreal ratio);
    // How many images were drawn since the program started.
    static int draws();
    static QColor colour(const AgentStatusMark::Colour& colour);
    // The fill inside the outline, under the marks: what keeps the glyph legible on a light panel.
    static QColor body();

    AgentStatusGlyph() = delete;
};

} // namespace pv
