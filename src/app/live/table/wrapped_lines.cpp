#include "live/table/wrapped_lines.hpp"

#include <QFontMetricsF>
#include <QTextLayout>

namespace pv {

namespace {

// Enough for every text a few screens of rows show, with their running times as they change.
constexpr qsizetype maximumEntries = 4096;

} // namespace

QStringList WrappedLines::of(const QFont& font, const QString& text, int width, int maxLines) {
    if (text.isEmpty() || width <= 0) return {};
    Key key{fonts_.of(font, [this] { lines_.clear(); }), width, maxLines, text};
    if (const auto found = lines_.constFind(key); found != lines_.constEnd()) return *found;
    if (lines_.size() >= maximumEntries) lines_.clear();
    QStringList lines = wrap(font, text, width, maxLines);
    lines_.insert(std::move(key), lines);
    return lines;
}

QStringList WrappedLines::wrap(const QFont& font, const QString& text, int width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || width <= 0) return out;
    const QFontMetricsF metrics(font);
    // Most texts fit on one line; measuring them is far cheaper than laying them out.
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width) return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (maxLines > 0 && out.size() == maxLines - 1) {
            out << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

} // namespace pv
