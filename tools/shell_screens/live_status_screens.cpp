// The live pages' status bar and its popovers, drawn from this machine's own pass with what a session adds:
// an export notice, the outcomes of a stop, partial coverage, a pause and a day of stop history.

#include "live_status_screens.hpp"
#include "screen_capture.hpp"

#include "live/footer/live_footer.hpp"
#include "live/popovers/process_stop_history_view.hpp"
#include "live/popovers/resource_evidence_view.hpp"
#include "live/popovers/workload_help_view.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/disclosure_group.hpp"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace pv;

// The model of a session: its state and journal open to the screens, as a page's history would fill them.
class SessionModel : public LiveViewModel {
public:
    using LiveViewModel::LiveViewModel;
    LiveModelState& editableState() { return state_; }
    ProcessLifecycleJournal& journal() { return editableLifecycle(); }
};

using screens::save;
using screens::settle;

} // namespace

bool liveStatusScreens(const QDir& folder) {
    QTemporaryDir stores;
    LiveViewModel::Services services = LiveViewModel::systemServices();
    services.lifecycleStore = std::make_shared<LifecycleHistoryStore>(stores.filePath("lifecycle.json").toStdString());
    services.defaults = std::make_shared<UserDefaults>(stores.filePath("defaults.json").toStdString());
    const std::shared_ptr<LiveSampler> sampler = services.sampler;
    SessionModel live(std::move(services));
    (void)sampler->sample(false);
    const LiveSnapshot real = sampler->sample(false);
    // Three processes unreadable and one socket list cut short, with a scan a minute old.
    std::vector<LiveProcess> processes = real.processes();
    if (!processes.empty()) processes.front().setPortsIncomplete(true);
    live.publishSnapshot(LiveSnapshot(real.date(), processes, real.system(), real.pressure(), real.compressed(), 3,
                                      real.date().adding(-60), real.scanSeconds(), real.hardware()));
    live.setExportNotice(std::string("Redacted snapshot saved."));

    // A stop of a few of them: outcomes in the footer, events in the journal.
    std::vector<StopResult> outcomes;
    std::vector<LiveProcess> stopped;
    for (auto p = processes.rbegin(); p != processes.rend() && stopped.size() < 9; ++p)
        if (!p->executable().empty()) stopped.push_back(*p);
    for (std::size_t i = 0; i < stopped.size(); ++i) {
        outcomes.push_back(StopResult{stopped[i], "Stop signal sent.", i % 3 != 2, real.date()});
        live.journal().record(stopped[i], real.date().adding(-3600.0 * static_cast<double>(stopped.size() - i)),
                              i % 4 == 0, true, {});
    }
    live.journal().observe({}, real.date());
    live.editableState().outcomes = outcomes;
    emit live.outcomesChanged();

    bool ok = true;
    QWidget page;
    pulseTheme(&page);
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 18, 24, 18);
    auto* footer = new LiveFooter(live, LivePage::workloads, &page);
    column->addStretch(1);
    column->addWidget(footer);
    page.resize(1100, 120);
    page.show();
    ok &= save(&page, folder.filePath(QStringLiteral("footer-live.png")));
    footer->lastActionGroup()->toggle()->click();
    page.resize(1100, 230);
    ok &= save(&page, folder.filePath(QStringLiteral("footer-outcomes.png")));
    footer->lastActionGroup()->toggle()->click();
    live.setPaused(true);
    page.resize(1100, 120);
    ok &= save(&page, folder.filePath(QStringLiteral("footer-paused.png")));

    footer->openResourceEvidence();
    ok &= save(footer->resourceEvidence(), folder.filePath(QStringLiteral("memory-and-thermals.png")));
    footer->resourceEvidence()->close();
    live.setPaused(false);

    ResourceEvidenceView waiting;
    waiting.show();
    ok &= save(&waiting, folder.filePath(QStringLiteral("memory-and-thermals-waiting.png")));
    waiting.close();

    WorkloadHelpView help;
    help.show();
    ok &= save(&help, folder.filePath(QStringLiteral("workload-help.png")));
    help.close();

    ProcessStopHistoryView history(live);
    history.show();
    ok &= save(&history, folder.filePath(QStringLiteral("stop-history.png")));
    history.close();

    SessionModel empty(LiveViewModel::Services(LiveViewModel::systemServices()));
    ProcessStopHistoryView none(empty);
    none.show();
    ok &= save(&none, folder.filePath(QStringLiteral("stop-history-empty.png")));
    none.close();
    return ok;
}
