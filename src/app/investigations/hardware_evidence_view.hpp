#pragma once

// One hardware reading as a short block of lines: "Measured hardware", each fan's speed with its share of
// the reported maximum (or why there is no fan line), the hottest processor and graphics sensors with the
// graphics activity, and where the reading came from. Showing another reading updates the lines in place.

#ifndef Q_MOC_RUN
#include "records/machine_evidence.hpp"
#endif

#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace pv {

class FixedDigitsLabel;
class TextLine;

class HardwareEvidenceView : public QWidget {
public:
    explicit HardwareEvidenceView(const HardwareEvidence& hardware, QWidget* parent = nullptr);

    void display(const HardwareEvidence& hardware);
    // The lines as shown, top to bottom.
    QStringList lines() const;
    // The fan lines that are readings (digits in equal widths); none when a note stands for them.
    const std::vector<FixedDigitsLabel*>& fanReadings() const { return fanReadings_; }

private:
    QVBoxLayout* layout_ = nullptr;
    TextLine* title_ = nullptr;
    TextLine* fanNote_ = nullptr;
    std::vector<FixedDigitsLabel*> fanReadings_;
    TextLine* cpu_ = nullptr;
    TextLine* gpu_ = nullptr;
    TextLine* source_ = nullptr;
};

} // namespace pv
