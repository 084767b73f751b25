// Window surfaces: the live model samples quickly only while somebody can see its output.

#include "live/model/live_view_model.hpp"

#include <QTimer>

namespace pv {

namespace {
// How often the deferred pass of a newly visible surface looks whether the running pass has ended.
constexpr std::chrono::milliseconds surfacePassPoll{25};
} // namespace

void LiveViewModel::setSurfaceVisible(const QUuid& id, bool visible) {
    const bool wasEmpty = state_.visibleSurfaces.empty();
    const std::string key = id.toString(QUuid::WithoutBraces).toStdString();
    if (visible)
        state_.visibleSurfaces.insert(key);
    else
        state_.visibleSurfaces.erase(key);
    if (wasEmpty == state_.visibleSurfaces.empty()) return;

    updateHeartbeat();
    dropRowCache();
    if (state_.visibleSurfaces.empty()) {
        if (clearIconCache) clearIconCache();
        return;
    }
    if (!started()) return;
    // A newer transition supersedes a deferred pass still waiting.
    const std::uint64_t ticket = ++surfacePassTicket_;
    QTimer::singleShot(0, this, [this, ticket] { runSurfacePass(ticket); });
}

void LiveViewModel::runSurfacePass(std::uint64_t ticket) {
    if (ticket != surfacePassTicket_) return;
    if (state_.refreshing) {
        QTimer::singleShot(surfacePassPoll, this, [this, ticket] { runSurfacePass(ticket); });
        return;
    }
    if (state_.visibleSurfaces.empty() || paused() || state_.review || state_.performingAction) return;
    refresh(false);
}

} // namespace pv
