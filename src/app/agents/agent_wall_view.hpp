#pragma once

// The agent wall: every observed coding-agent session as a card whose area follows the memory the session
// holds, in the live model's order, on the window's black background. With no session (before the first
// agent, after the last) it shows the empty card instead: a black full-screen window says nothing, not even
// how to leave it. It redraws whenever the model announces something the cards
// show, at most once per turn of the event loop, and keeps each card widget for as long as its process is
// on the wall. Its actions open the link sheet of a Codex terminal's card and, from the empty card, the hook
// set-up sheet.

#include "agents/codex_session_link_sheet.hpp"
#include "live/model/live_view_model.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <unordered_map>
#include <vector>

namespace pv {

class AgentTileView;
class AgentWallEmptyState;

class AgentWallView : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 20;
    static constexpr double tileSpacing = 12;

    explicit AgentWallView(LiveViewModel& model, QWidget* parent = nullptr);

    // The cards in the model's order.
    const std::vector<AgentTileView*>& tiles() const { return order_; }
    // The tile whose link sheet is open, as it was when its button was pressed.
    const std::optional<AgentWallTile>& linkTarget() const { return linkTarget_; }
    CodexSessionLinkSheet* linkSheet() const { return sheet_; }
    // The card shown while there is no session; hidden while there are.
    AgentWallEmptyState* emptyState() const { return empty_; }
    // The hook set-up sheet opened from the empty card, while it is open.
    QWidget* hookSetupSheet() const { return hookSheet_; }
    // Opens the link sheet for `tile` over the wall's window.
    void openLinkSheet(const AgentWallTile& tile);

    // Reads the model's tiles and lays the cards out now (the model's announcements do it on the next turn).
    void refresh();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshSoon();
    void layTiles();

    LiveViewModel& model_;
    // The tiles the cards show, in the cards' order (a repeated identity keeps only its first tile).
    std::vector<AgentWallTile> shown_;
    std::vector<AgentTileView*> order_;
    std::unordered_map<ProcessIdentity, AgentTileView*> cards_;
    bool refreshPending_ = false;
    // Announcements that came while the wall could not be seen: it reads the model when it shows again.
    bool stale_ = true;
    std::optional<AgentWallTile> linkTarget_;
    QPointer<CodexSessionLinkSheet> sheet_;
    AgentWallEmptyState* empty_ = nullptr;
    QPointer<QWidget> hookSheet_;
};

} // namespace pv
