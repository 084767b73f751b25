#pragma once

// The "Stop history" popover: the lifecycle journal of the live model, the most recently noted event first,
// each with the executable's name and the time of day, the journal's sentence and the full path, which the
// user can select and copy. Read-only; it follows the journal while open.

#include "live/model/live_view_model.hpp"
#include "live/popovers/live_popover.hpp"

#include <string>

class QTextEdit;

namespace pv {

class VorixButton;

class ProcessStopHistoryView : public LivePopover {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{440, 480};

    explicit ProcessStopHistoryView(LiveViewModel& live, QWidget* parent = nullptr);

    // The list as shown: the empty text, or three lines per event.
    QTextEdit* list() const { return list_; }
    VorixButton* doneButton() const { return done_; }
    // Entries shown (0 while the empty text shows).
    int entryCount() const { return entries_; }

private:
    // Rebuilds the list when the journal holds other events than those shown.
    void follow();
    void build();

    LiveViewModel& live_;
    QTextEdit* list_ = nullptr;
    VorixButton* done_ = nullptr;
    int entries_ = 0;
    // What the list was built from: the number of events and the newest one's id.
    std::size_t builtCount_ = 0;
    std::string builtNewest_;
    bool built_ = false;
};

} // namespace pv
