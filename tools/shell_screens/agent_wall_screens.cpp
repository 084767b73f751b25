// The agent wall drawn from scripted sessions: walls of 1, 4 and 13 cards in the default window, the wall full
// screen, single cards at the sizes where their rows come and go, and the Codex link sheet with a refusal.
// The sessions' processes are scripted, and the model is paused and finds every agent running, so no real
// pass or presence check replaces them while they are drawn.

#include "agent_wall_screens.hpp"
#include "screen_capture.hpp"

#include "agents/agent_tile_view.hpp"
#include "agents/agent_wall_view.hpp"
#include "agents/agent_wall_window.hpp"
#include "agents/codex_session_link_sheet.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"

#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace {

using namespace pv;
using screens::save;
using screens::settle;

struct Session {
    std::int32_t pid;
    const char* executable;
    const char* folder;
    std::uint64_t memoryMiB;
    std::optional<double> cpu;
    bool terminal;
    // The last hook and how long ago it came; none: no hook yet.
    std::optional<std::string> event;
    double secondsAgo = 20;
    std::optional<std::string> task{};
};

const std::vector<Session>& sessions() {
    static const std::vector<Session> all{
        {5100, "/home/me/.local/bin/claude", "/home/me/src/storefront", 1900, 14.2, true, "PreToolUse", 12,
         "Move the checkout tests onto the new fixtures"},
        {5200, "/usr/local/bin/codex", "/home/me/src/pulse", 620, std::nullopt, true, std::nullopt},
        {5300, "/usr/local/bin/gemini", "/home/me/src/docs", 410, 2.5, true, "PermissionRequest", 95,
         "Publish the release notes"},
        {5400, "/usr/local/bin/aider", "/home/me/src/api", 260, 0.0, true, "StopFailure", 400},
        {5500, "/usr/local/bin/opencode", "/home/me/src/infra", 180, 31.7, true, "UserPromptSubmit", 40,
         "Why does the deploy script hang on the second host?"},
        {5600, "/usr/local/bin/devin", "/home/me/src/mobile", 150, 0.4, true, "RateLimit", 700},
        {5700, "/usr/local/bin/cursor-agent", "/home/me/src/site", 120, 1.1, true, "Stop", 3000},
        {5800, "/home/me/.local/bin/claude", "/home/me/src/storefront-admin", 96, 5.0, true, "SessionStart", 30},
        {5900, "/usr/local/bin/hermes", "/home/me/src/ml", 80, 0.2, true, "PreToolUse", 1900,
         "Retrain with the cleaned labels"},
        {6000, "/usr/local/bin/codex", "/home/me/src/pulse-web", 75, 6.3, true, std::nullopt},
        {6100, "/home/me/.local/bin/claude", "/", 60, 0.0, true, "Interrupt", 120},
        {6200, "/usr/local/bin/gemini", "/home/me/src/notes", 40, 0.1, true, "ElicitationResult", 10, "Summarise"},
        {6300, "/usr/local/bin/aider", "/home/me/src/cli", 30, std::nullopt, true, "PostCompact", 50},
    };
    return all;
}

// A model of the screens: its clock is the system's, every agent is found running, and it is paused.
class WallModel : public LiveViewModel {
public:
    explicit WallModel(Services services) : LiveViewModel(std::move(services)) { setPaused(true); }

    // Publishes the first `count` sessions under one terminal application, with their hooks.
    void show(std::size_t count) {
        const Date now = Date::now();
        const std::uint32_t me = getuid();
        const auto started = [&](double ago) { return static_cast<std::uint64_t>((now.unixSeconds() - ago) * 1e6); };
        std::vector<LiveProcess> processes;
        processes.emplace_back(ProcessIdentity{4000, started(90000)}, 1, me, "gnome-terminal-server",
                               "/usr/libexec/gnome-terminal-server", "/home/me", 0.3, 60ULL << 20, false, false,
                               std::vector<ListeningPort>{}, false, std::nullopt, std::nullopt, std::nullopt);
        for (std::size_t i = 0; i < count && i < sessions().size(); ++i) {
            const Session& s = sessions()[i];
            const std::string exe = s.executable;
            processes.emplace_back(ProcessIdentity{s.pid, started(3600 + 900.0 * i)}, 4000, me,
                                   exe.substr(exe.rfind('/') + 1), exe, s.folder, s.cpu, s.memoryMiB << 20,
                                   s.terminal, false, std::vector<ListeningPort>{}, false, std::nullopt, std::nullopt,
                                   std::nullopt);
        }
        publishSnapshot(LiveSnapshot(now, processes, SystemSample{}, MemoryPressureLevel::normal, std::nullopt, 0, now,
                                     0.04, std::nullopt));
        for (std::size_t i = 0; i < count && i < sessions().size(); ++i) {
            const Session& s = sessions()[i];
            if (!s.event) continue;
            const LiveProcess& p = processes[i + 1];
            AgentSignalUserInfo info;
            info.set("pid", p.id().pid);
            info.set("started", p.id().started);
            info.set("provider", *p.agent());
            info.set("event", *s.event);
            info.set("timestamp", now.unixSeconds() - s.secondsAgo);
            if (s.task) info.set("taskLabel", *s.task);
            if (auto signal = AgentWallSignal::fromUserInfo(&info, now.unixSeconds() - s.secondsAgo))
                recordAgentSignal(*signal);
        }
    }
};

LiveViewModel::Services services(const QTemporaryDir& stores) {
    LiveViewModel::Services s = LiveViewModel::systemServices();
    s.lifecycleStore = std::make_shared<LifecycleHistoryStore>(stores.filePath("lifecycle.json").toStdString());
    s.defaults = std::make_shared<UserDefaults>(stores.filePath("defaults.json").toStdString());
    s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
    s.sessionBus = {};
    return s;
}

// A single card at w x h on the wall's background.
bool cardShot(const AgentWallTile& tile, int w, int h, const QString& file) {
    QWidget page;
    pulseTheme(&page);
    page.setAutoFillBackground(true);
    QPalette fog = page.palette();
    fog.setColor(QPalette::Window, PulseTheme::fog.toQColor());
    page.setPalette(fog);
    auto* card = new AgentTileView({}, &page);
    card->setGeometry(20, 20, w, h);
    card->setTile(tile, Date::now());
    page.resize(w + 40, h + 40);
    page.show();
    return save(&page, file);
}

} // namespace

bool agentWallScreens(const QDir& folder) {
    bool ok = true;
    QTemporaryDir stores;
    WallModel model(services(stores));

    AgentWallWindow window(model, {}, [](QWidget*) {}); // no full screen for the default size
    window.move(0, 0);
    window.show();
    for (const std::size_t count : {std::size_t{1}, std::size_t{4}, std::size_t{13}}) {
        model.show(count);
        window.wall()->refresh();
        ok &= save(&window, folder.filePath(QStringLiteral("agent-wall-%1.png").arg(count)));
    }
    // No session: the background alone.
    model.show(0);
    window.wall()->refresh();
    ok &= save(&window, folder.filePath(QStringLiteral("agent-wall-empty.png")));

    // The link sheet of the Codex terminal, with a refusal under the field, over the wall.
    model.show(4);
    window.wall()->refresh();
    settle();
    for (AgentTileView* card : window.wall()->tiles())
        if (card->linkButton()) {
            card->linkButton()->click();
            break;
        }
    settle();
    if (CodexSessionLinkSheet* sheet = window.wall()->linkSheet()) {
        sheet->field()->setText(QStringLiteral("0f8fad5b-d9cb"));
        sheet->linkButton()->click();
        ok &= save(sheet, folder.filePath(QStringLiteral("agent-link-sheet-refused.png")));
        QThread::msleep(200);
        settle();
        const QImage over = window.screen()->grabWindow(0, 0, 0, window.width(), window.height()).toImage();
        ok &= over.save(folder.filePath(QStringLiteral("agent-link-sheet-over-wall.png")));
        sheet->field()->setText(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        sheet->linkButton()->click();
        settle();
    } else {
        std::fprintf(stderr, "FAILED no link sheet opened\n");
        ok = false;
    }
    // Linked: the card's button changes its title and the sheet offers to remove the link.
    ok &= save(&window, folder.filePath(QStringLiteral("agent-wall-linked.png")));
    for (AgentTileView* card : window.wall()->tiles())
        if (card->linkButton()) {
            card->linkButton()->click();
            break;
        }
    settle();
    if (CodexSessionLinkSheet* sheet = window.wall()->linkSheet()) {
        ok &= save(sheet, folder.filePath(QStringLiteral("agent-link-sheet-linked.png")));
        sheet->reject();
    }
    window.close();

    // The wall as it asks to be shown: full screen on a 1600 x 1000 display.
    {
        model.show(13);
        AgentWallWindow full(model, {});
        full.show();
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(20);
            settle();
        }
        if (!full.isFullScreen() || full.width() < 1600) full.setGeometry(0, 0, 1600, 1000);
        std::printf("full screen: %s at %dx%d\n", full.isFullScreen() ? "granted" : "not granted", full.width(),
                    full.height());
        ok &= save(&full, folder.filePath(QStringLiteral("agent-wall-full-screen.png")));
        model.show(4);
        full.wall()->refresh();
        ok &= save(&full, folder.filePath(QStringLiteral("agent-wall-full-screen-4.png")));
    }

    // Single cards at the sizes where rows come and go.
    model.show(13);
    const std::vector<AgentWallTile> tiles = model.agentWallTiles();
    const auto find = [&](std::int32_t pid) {
        for (const AgentWallTile& t : tiles)
            if (t.id().pid == pid) return t;
        return tiles.front();
    };
    struct Size {
        std::int32_t pid;
        int w, h;
    };
    for (const Size& s : std::vector<Size>{{5200, 100, 100}, {5200, 300, 140}, {5200, 320, 149}, {5200, 320, 150},
                                           {5100, 360, 270}, {5100, 361, 271}, {5100, 499, 300}, {5100, 500, 300},
                                           {5400, 420, 320}, {5600, 420, 320}, {5100, 1600, 900}})
        ok &= cardShot(find(s.pid), s.w, s.h,
                       folder.filePath(QStringLiteral("agent-card-%1-%2x%3.png").arg(s.pid).arg(s.w).arg(s.h)));
    return ok;
}
