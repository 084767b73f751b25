#pragma once

// One card of the agent wall: a rounded card in the colour of the agent's activity that paints what the
// session's card holds at the card's size (header, name, workspace, latest request or evidence, facts,
// figures). Only the link button of a Codex terminal is a widget of its own, so the card stays one element
// to a screen reader (named by its spoken label) while the button can still be reached and pressed.

#include "common/date.hpp"

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "agents/agent_tile_card.hpp"
#endif
#include "agents/fitted_text.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pv {

// The card's borderless text button.
class AgentTileLinkButton : public QAbstractButton {
public:
    explicit AgentTileLinkButton(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovering_ = false;
};

class AgentTileView : public QWidget {
public:
    static constexpr double cornerRadius = 15;
    static constexpr double lineWidth = 2;
    static constexpr double fillOpacity = 0.13;
    static constexpr double strokeOpacity = 0.8;

    // `onLink` runs with the tile when its link button is pressed.
    AgentTileView(std::function<void(const AgentWallTile&)> onLink, QWidget* parent = nullptr);

    // Shows `tile` with ages measured against `now`; repaints only when what the card shows changed.
    void setTile(const AgentWallTile& tile, Date now);
    const AgentWallTile& tile() const { return *tile_; }
    const AgentTileCard& card() const { return card_; }
    // Present while the card shows the link button.
    AgentTileLinkButton* linkButton() const { return link_; }

    // The card's colour for an activity: mint at work, coral for a failure, amber for everything else.
    static QColor color(AgentWallActivity activity);

    // The texts the card draws, in drawing order, and where its activity dot is (tests read what a person
    // would see).
    QStringList drawnTexts() const;
    QRectF dotRect() const { return dot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Text {
        QPointF at;
        FittedText fitted;
        int line = 0;
        QColor color;
    };
    void rebuild();
    void lay();
    // The card's outline and fill at its size, for a device of `pixelRatio`.
    const QImage& chrome(qreal pixelRatio);
    // Lays the card out with its measures at scale `s`; false, placing nothing, when the rows do not fit its
    // height, unless `last` (then `needed` receives the share of their height that would fit).
    bool layAt(double s, bool last, double* needed = nullptr);

    std::function<void(const AgentWallTile&)> onLink_;
    std::optional<AgentWallTile> tile_;
    Date now_;
    AgentTileCard card_;
    // The size the card was laid out for.
    std::optional<QSize> laidSize_;
    // What the card paints, laid out when the card or its size changed.
    std::vector<Text> texts_;
    QRectF dot_;
    QRectF icon_;
    AgentTileLinkButton* link_ = nullptr;
    QImage chrome_;
    QColor chromeTint_;
};

} // namespace pv
