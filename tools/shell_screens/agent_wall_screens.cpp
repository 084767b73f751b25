// The agent wall drawn from scripted sessions: walls of 1, 4 and 13 cards in the default window, the wall full
// screen, single cards at the sizes where their rows come and go, and the Codex link sheet with a refusal.
// The sessions' processes are scripted, and the model is paused and finds every agent running, so no real
// pass or presence check replaces them while they are drawn.

#include "agent_wall_screens.hpp"
#include "agent_session_script.hpp"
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
using screens::sessions;
using screens::services;
using screens::WallModel;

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
