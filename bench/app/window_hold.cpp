// The running windowed application held in one state for the window benchmarks (bench/window_cost.sh,
// bench/window_soak.sh): the main window shown on a live page, or minimised. It builds the real
// application object on this machine's services, as the program does, and runs until it is ended.
//
//   pv_bench_window_hold <page> shown|minimised
//   (page: Processes, Ports, "Agent sessions" or Memory; use private XDG_DATA_HOME and XDG_CONFIG_HOME to
//   keep your own stores out)

#include "application/heap_limits.hpp"
#include "application/pulse_vorix_app.hpp"
#include "kit/tw_style.hpp"
#include "shell/main_window.hpp"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "shown") != 0 && std::strcmp(argv[2], "minimised") != 0)) {
        std::fprintf(stderr, "usage: %s <page> shown|minimised\n", argv[0]);
        return 2;
    }
    pv::HeapLimits::apply();
    const std::string page = argv[1];
    const bool minimised = std::strcmp(argv[2], "minimised") == 0;

    QApplication application(argc, argv);
    QApplication::setStyle(new tw::TWStyle);
    pv::PulseVorixApp app(pv::LiveViewModel::systemServices(), {});
    app.live().setRequestedDestination(page);
    app.launch();
    QTimer::singleShot(3000, &app, [&app, minimised] {
        if (minimised) app.mainWindow()->showMinimized();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QApplication::exec();
}
