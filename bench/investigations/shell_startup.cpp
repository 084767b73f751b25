// The shell start-up diagnosis's own cost.
//   pv_bench_shell_startup trials N     N minimal trials in a row; prints each trial's elapsed milliseconds
//   pv_bench_shell_startup sheet N      the terminal start-up sheet, offscreen, measuring N minimal shells one
//                                       after another; prints the longest turn of the GUI thread's event loop
// bench/shell_startup.sh runs the first interleaved with hyperfine's "zsh -f -l -i -c exit".

#include "investigations/shell_diagnoser.hpp"
#include "terminal/shell_diagnosis_controller.hpp"
#include "terminal/shell_diagnosis_view.hpp"
#include "theme/vorix_button.hpp"
#include "thread_clock.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pv_bench_shell_startup trials|sheet N\n");
        return 2;
    }
    const int count = std::max(1, std::atoi(argv[2]));
    if (std::strcmp(argv[1], "trials") == 0) {
        pv::ShellDiagnoser diagnoser;
        for (int i = 0; i < count; ++i) {
            const auto report = diagnoser.run(false, false);
            std::printf("%.3f %s\n", report.baseline.elapsedMilliseconds,
                        std::string(pv::ShellTrial::rawValue(report.baseline.outcome)).c_str());
        }
        return 0;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    pv::ShellDiagnosisView view;
    view.show();
    // A zero-interval timer fires once per turn of the event loop: the gap between two firings is how long
    // the GUI thread was busy with something else.
    // Each turn's wall time and the GUI thread's processor time in it: a long turn with little processor
    // time was spent waiting (or preempted by a busy machine), a long one with much was spent working.
    int left = count;
    QElapsedTimer turn;
    qint64 longest = 0;
    double longestCPU = 0, cpuOfLongest = 0;
    double cpuAt = 0;
    long faultsAt = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double cpu = pv::bench::threadMillis();
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        if (std::getenv("PV_BENCH_TURNS") && turn.nsecsElapsed() > 16'000'000)
            std::printf("turn of %.2f ms (%.2f ms on the processor, %ld page faults) during run %d\n",
                        turn.nsecsElapsed() / 1e6, cpu - cpuAt, usage.ru_minflt - faultsAt, count - left + 1);
        faultsAt = usage.ru_minflt;
        if (turn.nsecsElapsed() > longest) {
            longest = turn.nsecsElapsed();
            cpuOfLongest = cpu - cpuAt;
        }
        longestCPU = std::max(longestCPU, cpu - cpuAt);
        cpuAt = cpu;
        turn.restart();
    });
    QObject::connect(&view.controller(), &pv::ShellDiagnosisController::changed, [&] {
        if (view.controller().running()) return;
        if (--left <= 0) {
            application.quit();
            return;
        }
        QTimer::singleShot(0, [&] { view.measureButton()->click(); });
    });
    // The first paint of the sheet is done before the turns are counted.
    QTimer::singleShot(200, [&] {
        cpuAt = pv::bench::threadMillis();
        turn.start();
        ticker.start();
        view.measureButton()->click();
    });
    application.exec();
    std::printf("minimal trials: %d, longest GUI turn: %.2f ms wall (%.2f ms of it on the processor), most "
                "processor time in one turn: %.2f ms\n",
                count, static_cast<double>(longest) / 1e6, cpuOfLongest, longestCPU);
    return 0;
}
