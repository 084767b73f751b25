/*
 * Keeps one AgentTileView per session identity in step with the model and arranges the cards over
 * the wall. Model signals go through refreshSoon, which merges bursts and puts off work while the
 * wall is hidden; refresh then reads the tiles, reuses or replaces cards, places them and fills
 * them. order_ and shown_ run in parallel, entry i of one belonging to entry i of the other, and
 * layTiles relies on that.
 */
#include "agents/agent_wall_view.hpp"

#include "agents/agent_hook_setup_view.hpp"
#include "agents/agent_tile_map.hpp"
#include "agents/agent_tile_view.hpp"
#include "agents/agent_wall_empty_state.hpp"
#include "agents/codex_session_link_sheet.hpp"
#include "theme/pulse_theme.hpp"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pv {

AgentWallView::AgentWallView(LiveViewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    fillWithFog(this);
    empty_ = new AgentWallEmptyState(this);
    connect(empty_, &AgentWallEmptyState::hookSetupRequested, this, [this] {
        if (hookSheet_) return;
        // Each opening starts afresh, over the wall, as from the Agent sessions page.
        auto* sheet = new AgentHookSetupView(window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        hookSheet_ = sheet;
        sheet->open();
    });
    // The braced list needs all its entries to be of one type, so a signal with other parameters
    // has to be connected separately.
    for (auto changed : {&LiveViewModel::snapshotChanged, &LiveViewModel::agentSignalsChanged,
                         &LiveViewModel::sharedCodexSignalsChanged, &LiveViewModel::codexSessionLinksChanged,
                         &LiveViewModel::absentAgentProcessesChanged, &LiveViewModel::agentActivitiesChanged})
        connect(&model_, changed, this, &AgentWallView::refreshSoon);
}

QSize AgentWallView::sizeHint() const {
    const AgentTileRect size = AgentTileMap::sizeFor(std::nullopt, std::nullopt);
    return {static_cast<int>(size.width) + 2 * padding, static_cast<int>(size.height) + 2 * padding};
}

void AgentWallView::refreshSoon() {
    if (!isVisible()) {
        // showEvent picks this up and refreshes once, however many changes came in while the wall
        // was hidden.
        stale_ = true;
        return;
    }
    if (refreshPending_) return;
    refreshPending_ = true;
    // One pass publishes its snapshot and then the agent members it kept: the cards are read once for all.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change signalled during it schedules another pass
        // instead of being lost.
        refreshPending_ = false;
        refresh();
    });
}

void AgentWallView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) refresh();
}

void AgentWallView::refresh() {
    stale_ = false;
    std::vector<AgentWallTile> tiles = model_.agentWallTiles();
    const Date now = model_.now();
    // Cards still wanted move from cards_ to kept, so what remains in cards_ afterwards belongs to
    // sessions that are gone. With cards for A and B and tiles B, C, B, the card of B is reused, C
    // gets a new one, the second B is skipped and A is deleted.
    std::unordered_map<ProcessIdentity, AgentTileView*> kept;
    order_.clear();
    shown_.clear();
    for (AgentWallTile& tile : tiles) {
        AgentTileView*& card = kept[tile.id()];
        if (card != nullptr) continue; // a repeated identity: the first tile wins
        if (const auto old = cards_.find(tile.id()); old != cards_.end()) {
            card = old->second;
            cards_.erase(old);
        } else {
            card = new AgentTileView([this](const AgentWallTile& pressed) { openLinkSheet(pressed); }, this);
            card->show();
        }
        order_.push_back(card);
        // The tile is moved from last, since its identity is read above.
        shown_.push_back(std::move(tile));
    }
    for (auto& [id, gone] : cards_)
        delete gone;
    cards_ = std::move(kept);
    // Placing comes before filling: a new card has no tile yet, so its resize lays nothing out and
    // setTile does it once at the final size.
    layTiles();
    for (std::size_t i = 0; i < order_.size(); ++i)
        order_[i]->setTile(shown_[i], now);
}

void AgentWallView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layTiles();
}

void AgentWallView::layTiles() {
    empty_->setVisible(order_.empty());
    if (order_.empty()) {
        // Centred in the wall at its own width or the wall's less the padding; a wall shorter than the card
        // shows its top.
        const int cardWidth = std::max(std::min(AgentWallEmptyState::preferredWidth, width() - 2 * padding), 1);
        const int forWidth = empty_->heightForWidth(cardWidth);
        // A result of zero or less means there is no height for that width, so the size hint
        // stands in.
        const int cardHeight = forWidth > 0 ? forWidth : empty_->sizeHint().height();
        empty_->setGeometry(std::max((width() - cardWidth) / 2, 0), std::max((height() - cardHeight) / 2, 0),
                            cardWidth, cardHeight);
        return;
    }
    // At least one pixel each way, so a wall smaller than its padding still gives the map a
    // positive area.
    const double frameWidth = std::max(width() - 2.0 * padding, 1.0);
    const double frameHeight = std::max(height() - 2.0 * padding, 1.0);
    const AgentTileRect bounds{(width() - frameWidth) / 2, (height() - frameHeight) / 2, frameWidth, frameHeight};
    const AgentTileMap map{AgentTileMap::weightsFor(shown_), tileSpacing};
    const std::vector<AgentTileRect> rects = map.place(order_.size(), bounds);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        // Edges rounded on their own, so neighbours keep the spacing between them exactly.
        const AgentTileRect& r = rects[i];
        // A tile at 10.4 with width 100.3 ends at 110.7, so it covers 10 to 111 and is 101 wide. A
        // neighbour 8 further on starts at 118.7, rounded to 119, and the gap stays 8.
        const int left = static_cast<int>(std::lround(r.x));
        const int top = static_cast<int>(std::lround(r.y));
        order_[i]->setGeometry(left, top, static_cast<int>(std::lround(r.x + r.width)) - left,
                               static_cast<int>(std::lround(r.y + r.height)) - top);
    }
}

void AgentWallView::openLinkSheet(const AgentWallTile& tile) {
    if (sheet_) return;
    // Holds a copy of the tile for as long as the sheet is open; finished clears it whether the
    // sheet was accepted or dismissed.
    linkTarget_ = tile;
    auto* sheet = new CodexSessionLinkSheet(model_, tile, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { linkTarget_.reset(); });
    sheet_ = sheet;
    sheet->open();
}

} // namespace pv
