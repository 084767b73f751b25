#pragma once

// The inspector's "What is this?" panel for one process instance: what the name or path suggests, the
// application an ancestor belongs to, and two checks that run only when the user asks: a validation of the
// running code and a scan of the start-up configurations that name the executable. Each result says what it
// does not establish. The panel lives as long as the inspected process keeps its evidence key; its checks'
// results die with it.

#ifndef Q_MOC_RUN
#include "knowledge/process_evidence_key.hpp"
#include "live/process_understanding_panel.hpp"
#include "process/live_process.hpp"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QThreadPool;
class QVBoxLayout;

namespace pv {

class DisclosureGroup;
class TextLine;
class VorixButton;

class ProcessUnderstandingView : public QWidget {
    Q_OBJECT
public:
    // The work behind the panel's buttons. Both checks run off the GUI thread.
    struct Checks {
        // The program's one code-identity reader; honours the stop request of a superseded run.
        std::function<ProcessCodeIdentity(const LiveProcess&, std::stop_token)> validate;
        // The panel's own start-up metadata reader; honours the stop request of a panel that goes.
        std::function<ProcessMetadata(const LiveProcess&, std::stop_token)> scan;
        // Shows the desktop's startup applications; changes nothing.
        std::function<void()> openStartupItems;
        QThreadPool* pool = nullptr; // the global pool when none
    };
    // This machine's checks, with a fresh metadata reader.
    static Checks systemChecks();

    ProcessUnderstandingView(const LiveProcess& process, const LiveProcess* ancestor, Checks checks = systemChecks(),
                             QWidget* parent = nullptr);
    // Cancels a validation and a scan in progress: closing the inspector or quitting stops both.
    ~ProcessUnderstandingView() override;

    const ProcessEvidenceKey& key() const { return key_; }
    const ProcessUnderstandingState& state() const { return state_; }
    // A newer reading of the same process instance (or another ancestor): the explanation follows it, the
    // checks' state stays.
    void update(const LiveProcess& process, const LiveProcess* ancestor);

    VorixButton* validateButton() const { return validate_; }
    VorixButton* startupButton() const { return startup_; }
    VorixButton* startupItemsButton() const { return startupItems_; }
    // Every line the panel shows now, top to bottom (for tests and the screens tool).
    QStringList shownTexts() const;

signals:
    // A check finished and its result is shown.
    void validationShown();
    void startupShown();

private:
    void requestValidation();
    void requestStartupScan();
    void showExplanation();
    void showValidation();
    void showStartup();

    LiveProcess process_;
    std::optional<LiveProcess> ancestor_;
    ProcessEvidenceKey key_;
    Checks checks_;
    ProcessUnderstandingState state_;
    std::shared_ptr<std::stop_source> validationStop_;
    std::stop_source scanStop_;

    QVBoxLayout* column_ = nullptr;
    TextLine* category_ = nullptr;
    TextLine* explanation_ = nullptr;
    TextLine* source_ = nullptr;
    TextLine* ancestorApp_ = nullptr;
    TextLine* ancestorNote_ = nullptr;
    QWidget* validation_ = nullptr;
    TextLine* validationTitle_ = nullptr;
    TextLine* team_ = nullptr;
    TextLine* identifier_ = nullptr;
    TextLine* validationNote_ = nullptr;
    DisclosureGroup* validationDetails_ = nullptr;
    TextLine* validationDetailsText_ = nullptr;
    VorixButton* validate_ = nullptr;
    QWidget* startupResult_ = nullptr;
    TextLine* startupHeadline_ = nullptr;
    DisclosureGroup* policies_ = nullptr;
    QVBoxLayout* policyList_ = nullptr;
    TextLine* noPolicy_ = nullptr;
    TextLine* checked_ = nullptr;
    DisclosureGroup* coverage_ = nullptr;
    TextLine* coverageText_ = nullptr;
    VorixButton* startup_ = nullptr;
    VorixButton* startupItems_ = nullptr;
};

} // namespace pv
