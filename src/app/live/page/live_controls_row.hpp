#pragma once

// The search and actions row of a live page: the search field, then the include-system switch, "Oldest
// first" (Ports, Agent sessions) or the grouping menu (Processes, Memory), and the stop menu. It owns no
// data: every control reads and writes the live model at once. Side by side when the width allows, else the
// actions go below the field. Ctrl+F moves the keyboard focus into the field while the row's window is
// active.

#include "live/model/live_view_model.hpp"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace pv {

class FittingRow;
class SearchField;
class VorixButton;

class LiveControlsRow : public QWidget {
    Q_OBJECT
public:
    LiveControlsRow(LiveViewModel& live, LivePage page, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    // The kit's clear button inside the field; shown only while there is search text.
    QToolButton* clearButton() const { return clear_; }
    QCheckBox* includeSystemBox() const { return includeSystem_; }
    // Present on Ports and Agent sessions only.
    VorixButton* oldestFirstButton() const { return oldestFirst_; }
    // Present on Processes and Memory only.
    QToolButton* groupButton() const { return group_; }
    QToolButton* stopButton() const { return stop_; }
    // Whether the actions sit beside the field (else below it).
    bool sideBySide() const;

private:
    void showSearch();
    void showControls();
    void fillStopMenu();

    LiveViewModel& live_;
    const LivePage page_;
    FittingRow* arrangement_ = nullptr;
    SearchField* field_ = nullptr;
    QWidget* actions_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QCheckBox* includeSystem_ = nullptr;
    VorixButton* oldestFirst_ = nullptr;
    QToolButton* group_ = nullptr;
    QToolButton* stop_ = nullptr;
};

} // namespace pv
