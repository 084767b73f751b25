// The agent hook set-up sheet for each agent, with its JSON collapsed and expanded.

#include "agent_status_screens.hpp"
#include "screen_capture.hpp"

#include "agents/agent_hook_setup_view.hpp"
#include "widgets/disclosure_group.hpp"

namespace {

using screens::save;
using screens::settle;

} // namespace

bool agentHookSheetScreens(const QDir& folder) {
    bool ok = true;
    pv::AgentHookSetupView sheet;
    sheet.show();
    settle();
    for (const char* provider : {"Codex", "Claude", "Devin"}) {
        sheet.setProvider(QString::fromLatin1(provider));
        sheet.jsonSection()->setExpanded(false);
        ok &= save(&sheet, folder.filePath(QStringLiteral("agent-hook-sheet-%1.png").arg(QString(provider).toLower())));
        sheet.jsonSection()->setExpanded(true);
        ok &= save(&sheet,
                   folder.filePath(QStringLiteral("agent-hook-sheet-%1-json.png").arg(QString(provider).toLower())));
    }
    return ok;
}
