// Processor time the main-thread heartbeat costs while the program idles: a Qt event loop with nothing to
// do, first without the heartbeat, then with it, each for the given seconds (default 600).
//
//   pv_bench_qt_heartbeat_idle [seconds]

#include "live/main_queue_heartbeat.hpp"
#include "loop_cost.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using pv::bench::processorSeconds;

// Processor seconds used while the event loop idles for `seconds`.
double idle(int seconds) {
    const double before = processorSeconds();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
    loop.exec();
    return processorSeconds() - before;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    if (seconds <= 0) return 2;

    const double baseline = idle(seconds);

    QObject receiver;
    pv::MainQueueHeartbeat heartbeat(
        [&receiver](std::function<void()> beat) { QMetaObject::invokeMethod(&receiver, std::move(beat), Qt::QueuedConnection); });
    // Kept on time by a timer on the main thread, as the live model keeps it.
    QTimer beat;
    beat.setSingleShot(true);
    beat.setTimerType(Qt::PreciseTimer);
    const auto arm = [&](double due) { beat.start(static_cast<int>(std::ceil(due * 1000))); };
    QObject::connect(&beat, &QTimer::timeout, [&] { arm(heartbeat.tick()); });
    heartbeat.start();
    arm(heartbeat.secondsToNextBeat());
    const double withHeartbeat = idle(seconds);
    beat.stop();
    const auto evidence = heartbeat.drain(std::nullopt);
    heartbeat.stop();

    const double extra = withHeartbeat - baseline;
    std::printf("idle %d s: event loop alone %.3f s CPU, with heartbeat %.3f s CPU\n", seconds, baseline,
                withHeartbeat);
    std::printf("heartbeat: %lld beats, worst %.2f ms, cost %.4f s CPU = %.5f%% of one core\n",
                static_cast<long long>(evidence.heartbeatCount), evidence.heartbeatMaximumMilliseconds.value_or(0),
                extra, 100.0 * extra / seconds);
    return 0;
}
