#pragma once

// What the agent wall shows while no agent session is observed: an outlined card in the wall's own colours
// saying that none is, what a card will show once agents run, how agents report their statuses (with the
// button that opens the hook set-up sheet over the wall) and which keys leave the full-screen wall. Without
// it a full-screen wall with no sessions is a black screen with no way out that a person can see.

#include <QWidget>

class QLabel;

namespace pv {

class VorixButton;

class AgentWallEmptyState : public QWidget {
    Q_OBJECT
public:
    // Its width where the wall has room; a narrower wall narrows it.
    static constexpr int preferredWidth = 560;

    explicit AgentWallEmptyState(QWidget* parent = nullptr);

    QLabel* heading() const { return heading_; }
    QLabel* explanation() const { return explanation_; }
    QLabel* hooks() const { return hooks_; }
    QLabel* keys() const { return keys_; }
    VorixButton* hookSetup() const { return hookSetup_; }

signals:
    void hookSetupRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* heading_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* hooks_ = nullptr;
    QLabel* keys_ = nullptr;
    VorixButton* hookSetup_ = nullptr;
};

} // namespace pv
