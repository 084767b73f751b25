/*
 * Formats numbers through ICU and returns them as Qt strings, or nothing when that fails.
 */
#include "dashboard/tw_compact_number.hpp"

#include <QLocale>
#include <cmath>
#include <unicode/numberformatter.h>

namespace tw {

std::optional<QString> compactNumber(double value, const QString& locale) {
    if (!std::isfinite(value)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter = icu::number::NumberFormatter::withLocale(icu::Locale(locale.toUtf8().constData()))
                               .notation(icu::number::Notation::compactShort());
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    // ICU calls do nothing once the status holds a failure, so one test covers both steps.
    if (U_FAILURE(status)) return std::nullopt;
    // Both libraries hold UTF-16, so the units are copied unchanged.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString userNumberLocale() { return QLocale::system().name(); }

} // namespace tw
