#pragma once

// The gallery's own words.

#include <QString>

namespace tw::gallery_texts {

// What a device mock-up is called when its caller gives no label.
inline QString appScreen() { return QStringLiteral("App screen"); }

} // namespace tw::gallery_texts
