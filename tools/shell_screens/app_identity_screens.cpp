/*
 * Builds a made-up proc tree and a folder of desktop entries, samples them with the product's
 * sampler and saves the Processes page grouped by app at two window sizes. The entries must be
 * written and indexed before sampling, and the application's live model is paused before the
 * crafted snapshot is published into it. On return the grouping is none and the window has its
 * default size, but the model is still paused and holds the crafted snapshot.
 */
#include "app_identity_screens.hpp"

#include "screen_capture.hpp"

#include "application/pulse_vorix_app.hpp"
#include "platform/desktop_entry_refresher.hpp"
#include "sampling/workload_sampler.hpp"
#include "sampling_fixtures.hpp"
#include "shell/dashboard_routing.hpp"
#include "shell/main_window.hpp"

#include <fstream>

#include <unistd.h>

namespace {

// Start of a cgroup v2 line, up to the slash after app.slice; a unit name and a newline are
// appended to it.
constexpr std::string_view appSlice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

struct Crafted {
    int pid;
    int parent;
    std::string exe;
    // The full text of the process's cgroup file, with its closing newline.
    std::string cgroup;
    // Counted in pages, not bytes: with 4 KiB pages, 90000 is about 352 MiB.
    std::uint64_t rssPages;
    // Written as user time, with system time 0, so this is the process's whole CPU time.
    std::uint64_t ticks;
};

} // namespace

bool appIdentityScreens(const QDir& folder, pv::PulseVorixApp& app) {
    pv::test::CraftedTree proc;
    pv::test::writeBootStat(proc);
    const pv::test::TempFolder data("pv-app-screens");
    const auto applications = data.path() / "applications";
    std::filesystem::create_directories(applications);
    const auto entry = [&](const std::string& file, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the index reads the folder.
        std::ofstream(applications / file) << "[Desktop Entry]\nType=Application\n" << text;
    };
    // Pictures this machine has, given by path as an entry may give them, and one name the icon theme holds here.
    entry("org.example.Browser.desktop", "Name=Browser\nIcon=/usr/share/icons/Adwaita/512x512/places/folder-open.png\n");
    entry("org.example.Editor.desktop", "Name=Text Editor\nIcon=/usr/share/icons/locolor/32x32/apps/gvim.png\n");
    entry("org.example.Paint.desktop", "Name=Paint\nIcon=openjdk-17\n");

    // Four processes share this scope, and 4242 is the parent of the other three, so they belong
    // together both by unit and by descent.
    const std::string browser = std::string(appSlice) + "app-gnome-org.example.Browser-4242.scope\n";
    const std::vector<Crafted> processes = {
        {4242, 1, "/opt/browser/browser", browser, 90000, 5000},
        {4250, 4242, "/opt/browser/browser-renderer", browser, 60000, 9000},
        {4251, 4242, "/opt/browser/browser-renderer", browser, 41000, 2000},
        {4252, 4242, "/opt/browser/browser-gpu", browser, 30000, 800},
        {5100, 1, "/usr/bin/text-editor", std::string(appSlice) + "app-org.example.Editor@b7.service\n", 25000, 300},
        {6100, 1, "/app/bin/paint", std::string(appSlice) + "app-org.gnome.Terminal.slice/vte-spawn-1d.scope\n",
         18000, 120},
        {7100, 1, "/usr/bin/bash", std::string(appSlice) + "app-org.gnome.Terminal.slice/vte-spawn-2e.scope\n",
         1200, 10},
        {8100, 1, "/usr/bin/sleep", "0::/\n", 300, 1},
        {8200, 1, "/usr/bin/x-terminal-emulator", "0::/\n", 900, 3},
    };
    for (const Crafted& c : processes) {
        pv::test::CraftedProcess p{.pid = c.pid, .ppid = c.parent, .utime = c.ticks, .stime = 0,
                                   .rssPages = c.rssPages, .uid = getuid()};
        // The name is the last part of the path: /opt/browser/browser-gpu gives browser-gpu.
        p.name = std::filesystem::path(c.exe).filename().string();
        p.exe = c.exe;
        p.writeTo(proc);
        proc.write(std::to_string(c.pid) + "/cgroup", c.cgroup);
    }
    // The cgroup of 6100 names only the terminal's slice, as that of 7100 does. This file is what
    // ties it to org.example.Paint, the name of the desktop entry written above.
    proc.write("6100/root/.flatpak-info", "[Application]\nname=org.example.Paint\n");

    pv::WorkloadSampler::Sources sources;
    sources.procRoot = proc.root();
    sources.live = false;
    sources.applications = std::make_shared<pv::DesktopEntryRefresher>(
        std::make_shared<pv::DesktopEntryIndex>(std::vector<std::filesystem::path>{applications}));
    sources.applications->index()->refresh();
    pv::WorkloadSampler sampler(sources);
    // The result of this first pass is dropped. The pass published below runs on the same sampler,
    // so it has an earlier one behind it.
    sampler.sample(false);

    pv::LiveViewModel& live = app.live();
    // Pausing comes before publishing, so that a regular pass does not replace the crafted
    // processes while the window is drawn.
    live.setPaused(true);
    live.publishSnapshot(sampler.sample(false));
    pv::MainWindow* window = app.mainWindow();
    window->content()->dashboard()->setDestination(QStringLiteral("Processes"));
    live.setGrouping(pv::ProcessGrouping::app);
    bool ok = true;
    // The first value names the screen in the file name, the second is the window's size: for
    // 1366x768 the window is 736 high, 32 less than the screen.
    for (const auto& [screen, size] : {std::pair{QStringLiteral("1600x1000"), QSize(1600, 1000)},
                                       std::pair{QStringLiteral("1366x768"), QSize(1366, 736)}}) {
        window->resize(size);
        ok &= screens::save(window, folder.filePath(QStringLiteral("processes-by-app-") + screen + ".png"));
    }
    live.setGrouping(pv::ProcessGrouping::none);
    window->resize(pv::MainWindow::defaultWidth, pv::MainWindow::defaultHeight);
    return ok;
}
