#pragma once

// The state of one terminal start-up sheet: the one-run consent, whether a diagnosis runs, and its last
// report or failure message. The diagnosis runs on a worker of the sheet's own, so the window never waits
// on a shell; each run has its own stop source, and cancelling (or destroying the controller) asks the
// running diagnosis to stop, which kills the diagnostic shell and removes its private folder.

#ifndef Q_MOC_RUN
#include "investigations/shell_diagnoser.hpp"
#endif

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <stop_token>

namespace pv {

class ShellDiagnosisController : public QObject {
    Q_OBJECT
public:
    // A diagnoser of the product's own: the real launcher, clocks and home folder.
    explicit ShellDiagnosisController(QObject* parent = nullptr);
    ShellDiagnosisController(std::shared_ptr<ShellDiagnoser> diagnoser, QObject* parent = nullptr);
    // Stops a running diagnosis and waits for its worker, which ends within one poll.
    ~ShellDiagnosisController() override;

    bool consent() const { return consent_; }
    bool running() const { return running_; }
    const std::optional<ShellDiagnosisReport>& report() const { return report_; }
    const std::optional<QString>& message() const { return message_; }

    // Ignored while a diagnosis runs.
    void setConsent(bool consent);
    // Does nothing while a diagnosis runs, or for profiling without consent. Otherwise clears the report,
    // the message and the consent (it covers one run), and starts the diagnosis.
    void start(bool profile);
    // Asks the running diagnosis, if any, to stop; it then ends with the cancelled message.
    void cancel();

signals:
    // After every change of the state above.
    void changed();

private:
    struct Outcome {
        std::optional<ShellDiagnosisReport> report;
        bool cancelled = false;
    };
    void finished();

    const std::shared_ptr<ShellDiagnoser> diagnoser_;
    bool consent_ = false;
    bool running_ = false;
    std::optional<ShellDiagnosisReport> report_;
    std::optional<QString> message_;
    std::stop_source stop_;
    QThreadPool pool_;
    QFutureWatcher<Outcome>* watcher_;
};

} // namespace pv
