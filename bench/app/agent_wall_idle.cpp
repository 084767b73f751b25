// What the agent wall costs while its agents are idle: the real application on this machine's services, with
// N idle coding agents (copies of sleep named "claude", each under a pseudo-terminal of its own, so each is a
// session without any hook), its main window closed; processor time over a period with the wall open, then
// over the same period with the wall closed.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- build/bench/pv_bench_agent_wall_idle [seconds] [agents]
//   (default 60 s per phase and 200 agents; use private XDG_DATA_HOME and XDG_CONFIG_HOME to keep your own
//   stores out)

#include "agents/agent_wall_view.hpp"
#include "agents/agent_wall_window.hpp"
#include "application/pulse_vorix_app.hpp"
#include "kit/tw_style.hpp"
#include "shell/main_window.hpp"
#include "loop_cost.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using pv::bench::processorSecondsOver;
using pv::bench::runFor;

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    // The agents first, before any thread of Qt exists.
    QTemporaryDir folder;
    const std::filesystem::path claude = folder.filePath("claude").toStdString();
    std::filesystem::copy_file("/bin/sleep", claude);
    std::vector<pid_t> agents;
    for (int i = 0; i < count; ++i) {
        int terminal = -1;
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::execl(claude.c_str(), "claude", "3600", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid > 0) agents.push_back(pid);
    }

    QApplication application(argc, argv);
    QApplication::setStyle(new tw::TWStyle);
    pv::PulseVorixApp app(pv::LiveViewModel::systemServices(), {});
    app.launch();
    runFor(3000);
    app.mainWindow()->close();
    app.openAgentWall();
    runFor(5000);
    std::printf("%zu idle agents started, %zu cards on the wall\n", agents.size(),
                app.agentWall() ? app.agentWall()->wall()->tiles().size() : 0);

    const double open = processorSecondsOver(seconds);
    std::printf("wall open:   %.3f s of processor time in %d s = %.2f %% of one core\n", open, seconds,
                100 * open / seconds);
    app.agentWall()->close();
    runFor(2000);
    const double closed = processorSecondsOver(seconds);
    std::printf("wall closed: %.3f s of processor time in %d s = %.2f %% of one core\n", closed, seconds,
                100 * closed / seconds);

    for (const pid_t pid : agents) ::kill(pid, SIGKILL);
    for (const pid_t pid : agents) ::waitpid(pid, nullptr, 0);
    return 0;
}
