#pragma once

// The "Measured responsiveness" card of the report page: what one capture measured of responsiveness, as the
// summary of its responsiveness evidence says it, with what those measurements do not cover. It renders for
// any capture; the page places it only when some sample carries such evidence.

#ifndef Q_MOC_RUN
#include "records/diagnostic_capture.hpp"
#endif

#include <QWidget>

namespace pv {

class TextLine;

class ResponsivenessReportView : public QWidget {
public:
    static constexpr double padding = 20;
    static constexpr int spacing = 9;

    explicit ResponsivenessReportView(const DiagnosticCapture& capture, QWidget* parent = nullptr);

    TextLine* details() const { return details_; }

private:
    TextLine* details_ = nullptr;
};

} // namespace pv
