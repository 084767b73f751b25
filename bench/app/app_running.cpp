// What the running windowed application costs: resident size after start, and processor time over a
// period with the main window shown and then over the same period with it closed (the program keeps
// running for its tray status). It builds the real application object on this machine's services.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- build/bench/pv_bench_app_running [seconds]
//   (default 60 s per phase; use private XDG_DATA_HOME and XDG_CONFIG_HOME to keep your own stores out)

#include "application/pulse_vorix_app.hpp"
#include "kit/tw_style.hpp"
#include "shell/main_window.hpp"
#include "loop_cost.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using pv::bench::processorSecondsOver;
using pv::bench::runFor;

std::string residentSize() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return line.substr(6);
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setStyle(new tw::TWStyle);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;

    pv::PulseVorixApp app(pv::LiveViewModel::systemServices(), {});
    app.launch();
    runFor(5000);
    std::printf("resident size 5 s after start:%s\n", residentSize().c_str());

    const double shown = processorSecondsOver(seconds);
    std::printf("window shown:  %.3f s of processor time in %d s = %.2f %% of one core\n", shown, seconds,
                100 * shown / seconds);
    app.mainWindow()->close();
    runFor(2000);
    const double closed = processorSecondsOver(seconds);
    std::printf("window closed: %.3f s of processor time in %d s = %.2f %% of one core\n", closed, seconds,
                100 * closed / seconds);
    std::printf("resident size at the end:%s\n", residentSize().c_str());
    return 0;
}
