// The agent hook set-up sheet for each agent, with its JSON collapsed and expanded; the tray panel over
// scripted sessions with its controls menu; and the tray glyph for a few counts, enlarged.

#include "agent_status_screens.hpp"
#include "agent_session_script.hpp"
#include "screen_capture.hpp"

#include "agents/agent_hook_setup_view.hpp"
#include "agents/agent_status_glyph.hpp"
#include "agents/agent_status_menu.hpp"
#include "application/pulse_vorix_app.hpp"
#include "shell/tray_status.hpp"
#include "widgets/disclosure_group.hpp"

#include <QPlainTextEdit>
#include <QScrollArea>

#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <cstdio>

namespace {

using screens::save;
using screens::saveFocused;
using screens::settle;

} // namespace

// One sheet is reused for the three providers, so each pass sets both the provider and the state
// of the JSON section. The results are gathered with &=, which does not short-circuit: a failed
// picture turns the result false, but the later ones are still attempted.
bool agentHookSheetScreens(const QDir& folder) {
    bool ok = true;
    pv::AgentHookSetupView sheet;
    sheet.show();
    settle();
    for (const char* provider : {"Codex", "Claude", "Devin"}) {
        sheet.setProvider(QString::fromLatin1(provider));
        // The pass before leaves the section expanded, so without this the plain pictures of the
        // second and third provider would start from an expanded section.
        sheet.jsonSection()->setExpanded(false);
        ok &= save(&sheet, folder.filePath(QStringLiteral("agent-hook-sheet-%1.png").arg(QString(provider).toLower())));
        sheet.jsonSection()->setExpanded(true);
        ok &= save(&sheet,
                   folder.filePath(QStringLiteral("agent-hook-sheet-%1-json.png").arg(QString(provider).toLower())));
        ok &= saveFocused(&sheet, sheet.jsonText(),
                          folder.filePath(QStringLiteral("agent-hook-sheet-%1-json-focus.png").arg(QString(provider).toLower())));
    }
    return ok;
}

bool agentStatusPanelScreens(const QDir& folder, pv::PulseVorixApp& app) {
    bool ok = true;
    QTemporaryDir stores;
    // Locals are destroyed in reverse order: the panel first, then the model, then the temporary
    // folder that holds the model's store files. Keep the declarations in this order.
    screens::WallModel model(screens::services(stores));
    pv::TrayPanel panel([](const QUuid&, bool) {});
    auto* menu = new pv::AgentStatusMenu(model, app.diagnosis(), app.updates(), app.launchAtLogin(), model.defaults());
    panel.setContent(menu);
    for (const std::size_t count : {std::size_t{0}, std::size_t{9}, std::size_t{13}}) {
        // A count of 0 still publishes the terminal process, with no session under it; 13 is the
        // whole script, and a larger count would be cut to that.
        model.show(count);
        panel.popUpAt(QPoint(40, 40));
        settle();
        menu->evaluate();
        ok &= save(&panel, folder.filePath(QStringLiteral("tray-panel-%1.png").arg(count)));
        // The sessions scroll: a stop of their own, with the ring round them.
        if (count == 13)
            ok &= saveFocused(&panel, menu->list(), folder.filePath(QStringLiteral("tray-panel-13-focus.png")));
        if (count == 9) {
            // popup() returns at once, where exec() would block here until the menu closed. The
            // point (0, button height) is the button's lower left corner, so the menu opens just
            // under it.
            menu->controlsMenu()->popup(menu->controlsButton()->mapToGlobal(QPoint(0, menu->controlsButton()->height())));
            settle();
            ok &= save(menu->controlsMenu(), folder.filePath(QStringLiteral("tray-panel-menu.png")));
            menu->controlsMenu()->hide();
        }
        panel.hide();
    }

    // The glyphs at the screen's ratio, each enlarged 8 times, on a dark bar and on trayer's light one, and at
    // their own size on both.
    const pv::AgentMenuSummary summaries[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 2, 1, 5}, {5, 4, 3, 12}, {5, 7, 1, 13},
                                              {0, 12, 1, 13}};
    bool saved = true;
    for (const auto& [name, bar] : {std::pair{QStringLiteral("tray-glyphs.png"), QColor(30, 30, 30)},
                                    std::pair{QStringLiteral("tray-glyphs-light.png"), QColor(0xee, 0xee, 0xec)}}) {
        // One cell 300 pixels wide for each summary: six summaries make an image of 1800 x 200.
        QImage sheet(static_cast<int>(std::size(summaries)) * 300, 200, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so the bar colour has to be filled in before
        // anything is drawn.
        sheet.fill(bar);
        QPainter painter(&sheet);
        for (std::size_t i = 0; i < std::size(summaries); ++i) {
            const QImage glyph = pv::AgentStatusGlyph::image(summaries[i], 2);
            // The large glyph is 264 x 144, 8 times 33 x 18, with 18 pixels free on either side of
            // its cell; for i = 2 it starts at x = 618. The small one below starts at 134, which
            // centres its 33 pixels to within one pixel.
            painter.drawImage(QRect(static_cast<int>(i) * 300 + 18, 8, 264, 144), glyph);
            painter.drawImage(QRect(static_cast<int>(i) * 300 + 134, 165, 33, 18), glyph);
        }
        // Painting has to be finished before the image is written to its file.
        painter.end();
        const QString file = folder.filePath(name);
        const bool written = sheet.save(file);
        std::printf("%s %s\n", written ? "wrote" : "FAILED", qPrintable(file));
        saved &= written;
    }
    return ok && saved;
}
