#pragma once

// The count behind the tray's glyph, kept current without recounting on every change of the live model: a
// burst of announcements arms one single-shot timer, and its timeout recounts the sessions once, so the
// tiles are counted at most once per interval and the last change of a burst is never lost. A recount that
// finds the same counts announces nothing.

// moc of Qt 6.4 cannot parse the C++20 concepts of the core headers; it needs none of them.
#ifndef Q_MOC_RUN
#include "agents/agent_menu_summary.hpp"
#endif

#include <QObject>
#include <QPointer>

class QTimer;

namespace pv {

class LiveViewModel;

class AgentMenuStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMilliseconds = 100;

    // Counts the model's sessions at once and follows its announcements from then on.
    explicit AgentMenuStatus(LiveViewModel& model, QObject* parent = nullptr);

    const AgentMenuSummary& summary() const { return summary_; }
    // The timer a burst arms; its timeout recounts.
    QTimer* throttle() const { return throttle_; }
    // How many times the tiles were counted since construction.
    int recounts() const { return recounts_; }

signals:
    // The summary changed; never emitted for an equal count.
    void changed();

private:
    void announced();
    void recount();

    QPointer<LiveViewModel> model_;
    QTimer* throttle_ = nullptr;
    AgentMenuSummary summary_;
    int recounts_ = 0;
};

} // namespace pv
