#pragma once

// Widget tests share one QApplication on the offscreen platform, made by the test program's main()
// (offscreen_application_main.cpp) before any test runs: no display is needed, and XDG_RUNTIME_DIR
// points at a private folder so Qt has nothing to complain about. Tests derive from this fixture.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace pv::test {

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
