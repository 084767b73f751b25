#pragma once

// Widget tests share one QApplication on the offscreen platform, made by the test program's main()
// (offscreen_application_main.cpp) before any test runs: no display is needed, and XDG_RUNTIME_DIR
// points at a private folder so Qt has nothing to complain about. Tests derive from this fixture.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace pv::test {

// Runs the event loop until `done` holds or `milliseconds` passed; the time it took, or -1. For roads that
// involve other processes or threads; the limit is generous, so a loaded machine only makes it slower.
inline qint64 waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return -1;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return clock.elapsed();
}

class OffscreenApplicationTest : public ::testing::Test {
protected:
    static QApplication& application() { return *static_cast<QApplication*>(QCoreApplication::instance()); }
    // Delivers the posted events (layouts, deferred deletes, queued signals) without waiting.
    static void processEvents() { QCoreApplication::processEvents(); }
    // Handles events until `condition` holds; the bound only ends a broken build, the events decide.
    static bool waitFor(const std::function<bool()>& condition, int limitMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return condition();
    }
};

} // namespace pv::test
