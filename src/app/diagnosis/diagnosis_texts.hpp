#pragma once

// Texts of the diagnosis area that the shell shows.

#ifndef Q_MOC_RUN
#include "records/follow_up.hpp"
#endif

#include <QString>

namespace pv::diagnosis_texts {

// What the symptom picker shows. The stored raw texts stay as they are (they are part of the file format);
// two of them name things this desktop does not have, so they read differently on screen.
inline QString symptomDisplay(ReportedSymptom symptom) {
    switch (symptom) {
    case ReportedSymptom::wholeMac: return QStringLiteral("Whole computer felt slow");
    case ReportedSymptom::typing: return QStringLiteral("Typing lag");
    case ReportedSymptom::switching: return QStringLiteral("App switching lag");
    case ReportedSymptom::scrolling: return QStringLiteral("Scrolling stalls");
    case ReportedSymptom::beachball: return QStringLiteral("Frozen windows");
    case ReportedSymptom::fans: return QStringLiteral("Loud fans");
    }
    return {};
}

} // namespace pv::diagnosis_texts
