/*
 * Ends a check run with a verdict on the main window. enabled() looks for the flag and keeps the
 * answer for the process; the first showing of the window then starts a one-shot timer, and when
 * it fires, the result of verdict() becomes the exit status. Without the flag, a showing does
 * nothing.
 */
#include "application/startup_check.hpp"

#include "common/descriptor_io.hpp"
#include "shell/shell_texts.hpp"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace pv {

namespace {

std::once_flag decided;
bool wanted = false;
bool launched = false;

QWidget* contentOf(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window)) return main->centralWidget();
    return window->layout() || !window->children().isEmpty() ? window : nullptr;
}

} // namespace

// The arguments count on the first call alone: a bare enabled() before it would fix the answer at
// false.
bool PulseStartupCheck::enabled(int argc, char** argv) {
    std::call_once(decided, [&] {
        for (int i = 0; i < argc; ++i)
            if (argv[i] && std::string_view(argv[i]) == flag) wanted = true;
    });
    return wanted;
}

bool PulseStartupCheck::started() { return launched; }

void PulseStartupCheck::windowAppeared() {
    if (!enabled() || launched) return;
    // Set before the timer fires, so a second showing within the delay starts no second timer.
    launched = true;
    QTimer::singleShot(delayMs, qApp, [] {
        const int status = verdict(shell_texts::mainWindowTitle);
        if (status == 0) writeAll(STDOUT_FILENO, verified);
        // The verdict is the process's last word: nothing else may run, print or wait on a window.
        std::_Exit(status);
    });
}

int PulseStartupCheck::verdict(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Qt still calls a minimised window visible, so that state is tested apart.
        if (!window->isVisible() || (window->windowState() & Qt::WindowMinimized)) continue;
        if (window->windowTitle() != title) continue;
        QWidget* content = contentOf(window);
        if (!content) continue;
        // A failure in the first layout or drawing happens before the verdict.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (window->layout()) window->layout()->activate();
        window->repaint();
        return 0;
    }
    return 1;
}

} // namespace pv
