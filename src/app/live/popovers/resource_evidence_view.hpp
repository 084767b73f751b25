#pragma once

// The "Memory & thermals" popover the status bar opens: one snapshot's memory categories, swap allocation
// and rates, thermal state and power limits, and fan and temperature readings, in four cards each closed by
// its note. It shows what it is given; the status bar gives it each new snapshot while it is open.

#include "live/popovers/live_popover.hpp"

#ifndef Q_MOC_RUN
#include "live/resource_evidence.hpp"
#endif

#include <vector>

class QScrollArea;

namespace pv {

class CardColumn;
class TextLine;
class VorixButton;

class ResourceEvidenceView : public LivePopover {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{460, 540};

    explicit ResourceEvidenceView(QWidget* parent = nullptr);

    // Shows `evidence`; an unchanged value redraws nothing.
    void showEvidence(const ResourceEvidence& evidence);
    const ResourceEvidence& evidence() const { return evidence_; }

    VorixButton* doneButton() const { return done_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The line shown above the cards, or the waiting text without a snapshot.
    QString statusText() const;
    // The value shown beside `label`, empty when no such row shows.
    QString value(const QString& label) const;

private:
    struct SectionWidgets {
        std::vector<TextLine*> labels;
        std::vector<TextLine*> values;
        TextLine* note = nullptr;
    };
    void buildSections(const ResourceEvidence& evidence);

    ResourceEvidence evidence_;
    bool shown_ = false;
    VorixButton* done_ = nullptr;
    TextLine* waiting_ = nullptr;
    TextLine* status_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    CardColumn* cards_ = nullptr;
    std::vector<SectionWidgets> sections_;
};

} // namespace pv
