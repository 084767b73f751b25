// Importing a sampled profile and exporting the shown report as a trace-event file.

#include "diagnosis/diagnosis_texts.hpp"
#include "diagnosis/diagnosis_view_model.hpp"

#include "desktop/file_panel.hpp"
#include "exchange/export_file.hpp"
#include "exchange/incident_trace_export.hpp"
#include "exchange/profile_importer.hpp"
#include "tasks/future_steps.hpp"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <variant>

namespace pv {

namespace {

using ImportResult = std::variant<ImportedProfile, std::string>;

} // namespace

void DiagnosisViewModel::importProfile() {
    delete importPanel_.data();
    QFileDialog* panel = filePanel(QFileDialog::AcceptOpen, QString::fromUtf8(diagnosis_texts::importFilter),
                                   QString::fromUtf8(diagnosis_texts::importMessage));
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty()) importProfileFile(path);
    });
    importPanel_ = panel;
    panel->show();
}

QFuture<void> DiagnosisViewModel::importProfileFile(const QString& path) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    setImportingProfile(true);
    setProfileImportError(std::nullopt);
    // Reading and parsing up to 8 MiB never holds the GUI thread.
    auto reading = QtConcurrent::run(QThreadPool::globalInstance(), [file = path.toStdString()]() -> ImportResult {
        try {
            return ProfileImporter::read(file);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    });
    whenFinished(this, reading, [this, done](const QFuture<ImportResult>& result) {
        ImportResult outcome = result.result();
        if (auto* profile = std::get_if<ImportedProfile>(&outcome)) {
            importedProfile_ = std::move(*profile);
            emit importedProfileChanged();
        } else {
            setProfileImportError(std::get<std::string>(std::move(outcome)));
        }
        setImportingProfile(false);
        done->finish();
    });
    return done->future();
}

QFileDialog* DiagnosisViewModel::importPanel() const { return qobject_cast<QFileDialog*>(importPanel_.data()); }

QFileDialog* DiagnosisViewModel::exportPanel() const { return qobject_cast<QFileDialog*>(exportPanel_.data()); }

void DiagnosisViewModel::exportTrace() {
    if (!report_) return;
    delete exportPanel_.data();
    QFileDialog* panel =
        filePanel(QFileDialog::AcceptSave, QString::fromUtf8(diagnosis_texts::exportFilter),
                  QString::fromUtf8(diagnosis_texts::exportMessage),
                  QString::fromUtf8(IncidentTraceExport::defaultFileName.data(),
                                    static_cast<qsizetype>(IncidentTraceExport::defaultFileName.size())));
    // The report of this moment is the one written, whatever is shown when the panel closes.
    connect(panel, &QFileDialog::fileSelected, this, [this, shown = *report_](const QString& path) {
        if (!path.isEmpty()) writeTrace(shown, path);
    });
    exportPanel_ = panel;
    panel->show();
}

void DiagnosisViewModel::writeTrace(const DiagnosticReport& report, const QString& path) {
    std::string failure;
    try {
        const std::string document = IncidentTraceExport::data(report.capture());
        // Written aside, checked to the last flush and moved into place, so a failure leaves any earlier file
        // whole; readable by the user alone, like every file this program writes.
        ExportFile::write(QFile::encodeName(path).toStdString(), document);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) setProfileImportError(std::string(DiagnosisWorkflow::traceExportFailedPrefix) + failure);
}

} // namespace pv
