#pragma once

// Texts broken into the lines they take at a width, remembered. A table measures and draws the same names,
// subtitles and port lists pass after pass, and breaking a text into lines costs a text layout each time.

#include "theme/font_numbers.hpp"

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>


namespace pv {

class WrappedLines {
public:
    // `text` in `font` broken at `width`; with `maxLines` > 0 the last line allowed ends in an ellipsis when
    // more would follow. Empty for an empty text or no width.
    QStringList of(const QFont& font, const QString& text, int width, int maxLines);

    // What one text takes, worked out afresh.
    static QStringList wrap(const QFont& font, const QString& text, int width, int maxLines);

private:
    struct Key {
        int font = 0;
        int width = 0;
        int maxLines = 0;
        QString text;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed) {
            return qHashMulti(seed, key.font, key.width, key.maxLines, key.text);
        }
    };
    FontNumbers fonts_;
    QHash<Key, QStringList> lines_;
};

} // namespace pv
