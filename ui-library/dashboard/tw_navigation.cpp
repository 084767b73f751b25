/*
 * Derives section identifiers and badge initials from the values a host hands over.
 */
#include "dashboard/tw_navigation.hpp"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace tw {

QString TWNavSection::id() const {
    if (title) return *title;
    return items.empty() ? QString() : items.front().id;
}

QString twFirstCharacter(const QString& text) {
    if (text.isEmpty()) return {};
    // Cuts at a grapheme boundary, so a letter with a combining accent stays whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : text.size());
}

QString twInitials(const QString& name) {
    QString initials;
    int taken = 0;
    // Runs of spaces make no empty words; "one  two three" gives "ot".
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (taken == 2) break;
        initials += twFirstCharacter(word);
        ++taken;
    }
    return initials;
}

} // namespace tw
