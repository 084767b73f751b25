#pragma once

// The texts of the agent wall's link sheet. The cards' own texts and the sheet's explanation are composed in
// the core, beside the rules that choose them.

#include <QString>

namespace pv::agents_texts {

inline const QString linkSheetTitle = QStringLiteral("Link Codex session");
inline const QString sessionIDPlaceholder = QStringLiteral("Session ID");
inline const QString removeLink = QStringLiteral("Remove link");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString linkSession = QStringLiteral("Link session");

} // namespace pv::agents_texts
