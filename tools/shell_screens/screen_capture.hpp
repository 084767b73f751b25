#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdio>

// What every screenshot writer here does: let queued layout and paint events run, then grab a widget to a file
// and say whether it was written.
namespace screens {

inline void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

inline bool save(QWidget* widget, const QString& file) {
    settle();
    const bool saved = widget->grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

// Saves `widget` with the keyboard on `stop`, as Tab would put it there: the window made active first, since
// only the active window's focus shows.
inline bool saveFocused(QWidget* widget, QWidget* stop, const QString& file) {
    QApplication::setActiveWindow(stop->window());
    stop->setFocus(Qt::TabFocusReason);
    const bool saved = save(widget, file);
    stop->clearFocus();
    return saved;
}

} // namespace screens
