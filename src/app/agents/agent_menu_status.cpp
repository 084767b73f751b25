#include "agents/agent_menu_status.hpp"

#include "live/model/live_view_model.hpp"

#include <QTimer>

namespace pv {

AgentMenuStatus::AgentMenuStatus(LiveViewModel& model, QObject* parent) : QObject(parent), model_(&model) {
    throttle_ = new QTimer(this);
    throttle_->setSingleShot(true);
    throttle_->setInterval(intervalMilliseconds);
    connect(throttle_, &QTimer::timeout, this, &AgentMenuStatus::recount);
    summary_ = AgentMenuSummary::counting(model.agentWallTiles());
    ++recounts_;
    // Every announcement that can change the sessions or their activities.
    for (auto change : {&LiveViewModel::snapshotChanged, &LiveViewModel::agentSignalsChanged,
                        &LiveViewModel::sharedCodexSignalsChanged, &LiveViewModel::codexSessionLinksChanged,
                        &LiveViewModel::absentAgentProcessesChanged, &LiveViewModel::agentActivitiesChanged})
        connect(&model, change, this, &AgentMenuStatus::announced);
}

void AgentMenuStatus::announced() {
    // The first announcement of a burst arms the timer; the rest wait for the one recount it brings.
    if (!throttle_->isActive()) throttle_->start();
}

void AgentMenuStatus::recount() {
    if (!model_) return;
    const AgentMenuSummary counted = AgentMenuSummary::counting(model_->agentWallTiles());
    ++recounts_;
    if (counted == summary_) return;
    summary_ = counted;
    emit changed();
}

} // namespace pv
