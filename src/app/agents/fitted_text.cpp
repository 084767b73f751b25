#include "agents/fitted_text.hpp"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

// The text wrapped into `width`, as the lines a layout breaks it into.
QStringList wrapped(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

int FittedText::pixelSize(double pixels) {
    return std::max(1, static_cast<int>(std::lround(pixels)));
}

std::vector<FittedText> FittedText::fitRow(const QStringList& texts, QFont font, double pixels, double smallest,
                                           double width, double spacing) {
    std::vector<FittedText> out;
    if (texts.isEmpty()) return out;
    const double room = std::max(0.0, width - spacing * static_cast<double>(texts.size() - 1));
    const int largest = pixelSize(pixels);
    const int floor = std::min(largest, std::max(1, static_cast<int>(std::ceil(pixels * smallest - 1e-9))));
    double natural = 0;
    for (int size = largest; size >= floor; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        natural = 0;
        for (const QString& text : texts)
            natural += metrics.horizontalAdvance(text);
        if (natural <= room) break;
    }
    const QFontMetricsF metrics(font);
    for (const QString& text : texts) {
        const double advance = metrics.horizontalAdvance(text);
        const double share = natural <= room ? advance : room * advance / std::max(natural, 1.0);
        FittedText fitted;
        fitted.font = font;
        fitted.lineHeight = metrics.height();
        fitted.lines = {natural <= room ? text : metrics.elidedText(text, Qt::ElideRight, share)};
        fitted.advance = metrics.horizontalAdvance(fitted.lines.front());
        out.push_back(std::move(fitted));
    }
    return out;
}

FittedText FittedText::fit(const QString& text, QFont font, double pixels, double smallest, double width,
                           int maxLines) {
    width = std::max(width, 0.0);
    maxLines = std::max(maxLines, 1);
    const int largest = pixelSize(pixels);
    const int floor = std::min(largest, std::max(1, static_cast<int>(std::ceil(pixels * smallest - 1e-9))));
    FittedText out;
    for (int size = largest; size >= floor; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        out.font = font;
        out.lineHeight = metrics.height();
        if (maxLines == 1) {
            if (metrics.horizontalAdvance(text) <= width || size == floor) {
                out.lines = {metrics.elidedText(text, Qt::ElideRight, width)};
                out.advance = metrics.horizontalAdvance(out.lines.front());
                return out;
            }
            continue;
        }
        QStringList lines = wrapped(text, font, width);
        if (lines.size() <= maxLines) {
            out.lines = lines;
            out.advance = metrics.horizontalAdvance(lines.value(0));
            return out;
        }
        if (size == floor) {
            // What does not fit in the last line is cut short there.
            QStringList kept = lines.mid(0, maxLines - 1);
            const QString rest = lines.mid(maxLines - 1).join(QLatin1Char(' '));
            kept << metrics.elidedText(rest, Qt::ElideRight, width);
            out.lines = kept;
            out.advance = metrics.horizontalAdvance(kept.value(0));
            return out;
        }
    }
    return out;
}

} // namespace pv
