#pragma once

// The sheet over the agent wall that ties a Codex terminal to one Codex session by hand: the user pastes the
// session ID that "/status" prints in that terminal. The live model checks, hashes and stores it; a refusal
// keeps the sheet open with the typed text and the model's reason under the field. Each opening starts
// empty, for the tile as it was when its button was pressed.

#include "live/model/live_view_model.hpp"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace pv {

class VorixButton;

class CodexSessionLinkSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr int inset = 24;
    static constexpr int rowSpacing = 16;

    CodexSessionLinkSheet(LiveViewModel& model, AgentWallTile tile, QWidget* parent = nullptr);

    const AgentWallTile& tile() const { return tile_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }
    QLineEdit* field() const { return field_; }
    // Shown only while a refusal is held.
    QLabel* errorLabel() const { return error_; }
    // Present only when the tile was linked when the sheet opened.
    VorixButton* removeButton() const { return remove_; }
    VorixButton* cancelButton() const { return cancel_; }
    VorixButton* linkButton() const { return link_; }

private:
    void link();
    void removeLink();
    void showLinkable();

    LiveViewModel& model_;
    const AgentWallTile tile_;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    VorixButton* remove_ = nullptr;
    VorixButton* cancel_ = nullptr;
    VorixButton* link_ = nullptr;
};

} // namespace pv
