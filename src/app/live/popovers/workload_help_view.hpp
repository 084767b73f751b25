#pragma once

// The help popover of every live page: seven short entries on searching, the figures, stopping, pause,
// stop history and export. No data; "Done" or Escape closes it.

#include "live/popovers/live_popover.hpp"

class QScrollArea;

namespace pv {

class VorixButton;

class WorkloadHelpView : public LivePopover {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{410, 500};

    explicit WorkloadHelpView(QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return scroll_; }
    VorixButton* doneButton() const { return done_; }

private:
    QWidget* entry(const QString& heading, const QString& body);

    QScrollArea* scroll_ = nullptr;
    VorixButton* done_ = nullptr;
};

} // namespace pv
