#include "terminal/shell_diagnosis_controller.hpp"

#include "investigations/shell_diagnosis_texts.hpp"

#include <QtConcurrent/QtConcurrent>

namespace pv {

ShellDiagnosisController::ShellDiagnosisController(QObject* parent)
    : ShellDiagnosisController(std::make_shared<ShellDiagnoser>(), parent) {}

ShellDiagnosisController::ShellDiagnosisController(std::shared_ptr<ShellDiagnoser> diagnoser, QObject* parent)
    : QObject(parent), diagnoser_(std::move(diagnoser)), watcher_(new QFutureWatcher<Outcome>(this)) {
    // One diagnosis at a time: one worker.
    pool_.setMaxThreadCount(1);
    connect(watcher_, &QFutureWatcherBase::finished, this, &ShellDiagnosisController::finished);
}

ShellDiagnosisController::~ShellDiagnosisController() {
    stop_.request_stop();
    pool_.waitForDone();
}

void ShellDiagnosisController::setConsent(bool consent) {
    if (running_ || consent_ == consent) return;
    consent_ = consent;
    emit changed();
}

void ShellDiagnosisController::start(bool profile) {
    if (running_ || (profile && !consent_)) return;
    running_ = true;
    report_.reset();
    message_.reset();
    consent_ = false;
    stop_ = std::stop_source();
    // The worker holds the diagnoser and the token, never this: the sheet may go while it runs.
    watcher_->setFuture(QtConcurrent::run(&pool_, [diagnoser = diagnoser_, profile, stop = stop_.get_token()] {
        Outcome outcome;
        try {
            outcome.report = diagnoser->run(profile, profile, stop);
        } catch (const ShellDiagnosisCancelled&) {
            outcome.cancelled = true;
        } catch (const std::exception&) {
            // A refused or failed start, or a file error of the private folder: no result either way.
        }
        return outcome;
    }));
    emit changed();
}

void ShellDiagnosisController::cancel() {
    if (running_) stop_.request_stop();
}

void ShellDiagnosisController::finished() {
    const Outcome outcome = watcher_->result();
    running_ = false;
    if (outcome.report)
        report_ = outcome.report;
    else
    {
        const std::string_view text = outcome.cancelled ? shell_texts::cancelled : shell_texts::failed;
        message_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    emit changed();
}

} // namespace pv
