#pragma once

// What this program costs while its event loop runs: its processor time (all threads, user and system),
// running the loop for a while, and the processor seconds used meanwhile.

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

namespace pv::bench {

inline double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor seconds the program uses while its event loop runs for `seconds`.
inline double processorSecondsOver(int seconds) {
    const double before = processorSeconds();
    runFor(seconds * 1000);
    return processorSeconds() - before;
}

} // namespace pv::bench
