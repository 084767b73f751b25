// The two duties of the live model that touch files: the redacted snapshot export the user asks for, and
// the lifecycle journal restored once and saved after every change.

#include "desktop/file_panel.hpp"
#include "exchange/export_file.hpp"
#include "exchange/snapshot_export.hpp"
#include "live/model/live_texts.hpp"
#include "live/model/live_view_model.hpp"
#include "tasks/future_steps.hpp"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace pv {

void LiveViewModel::exportSnapshot() {
    if (!state_.snapshot) return;
    // The document holds the snapshot of this moment, not the one current when the panel closes.
    LiveSnapshot kept = *state_.snapshot;
    delete exportPanel_.data();
    // The panel carries the sentence on what the document leaves out.
    QFileDialog* panel = filePanel(QFileDialog::AcceptSave, QString::fromUtf8(LiveTexts::exportFilter),
                                   QString::fromUtf8(LiveTexts::exportMessage),
                                   QString::fromUtf8(LiveTexts::exportFileName));
    connect(panel, &QFileDialog::fileSelected, this, [this, kept = std::move(kept)](const QString& path) {
        if (!path.isEmpty()) writeSnapshotExport(kept, path);
    });
    exportPanel_ = panel;
    panel->show();
}

QFileDialog* LiveViewModel::exportPanel() const {
    return qobject_cast<QFileDialog*>(exportPanel_.data());
}

void LiveViewModel::writeSnapshotExport(const LiveSnapshot& snapshot, const QString& path) {
    std::optional<std::string> failure;
    try {
        const std::string document = SnapshotExport::data(snapshot, services_.physicalMemory);
        // Written aside, checked to the last flush and moved into place, so a failure leaves any earlier file
        // whole; readable by the user alone, like every file this program writes.
        ExportFile::write(QFile::encodeName(path).toStdString(), document);
    } catch (const ExportFile::Failure& error) {
        // The file could not be written: the notice says why, as a refused link or a full disk needs a
        // different place or a different fix.
        failure = LiveTexts::exportFailed(error.what());
    } catch (...) {
        failure = LiveTexts::exportFailed();
    }
    setExportNotice(failure ? std::move(*failure) : std::string(LiveTexts::exportSaved));
}

void LiveViewModel::setExportNotice(std::optional<std::string> notice) {
    if (state_.exportNotice == notice) return;
    state_.exportNotice = std::move(notice);
    emit exportNoticeChanged();
}

void LiveViewModel::restoreLifecycle(std::function<void()> done) {
    if (state_.lifecycleLoaded) {
        if (done) done();
        return;
    }
    state_.lifecycleLoaded = true;
    auto loading = QtConcurrent::run(&lifecycleQueue_, [store = lifecycleStore_, at = services_.clock->now()] {
        return store->load(at);
    });
    whenFinished(this, loading, [this, done = std::move(done)](
                                    const QFuture<std::vector<ProcessLifecycleJournal::Event>>& result) {
        std::vector<ProcessLifecycleJournal::Event> events;
        try {
            events = result.result();
        } catch (...) {
            // An unreadable store gives an empty journal; the model works on with it.
        }
        lifecycle_ = ProcessLifecycleJournal(std::move(events), services_.clock->now());
        emit lifecycleChanged();
        if (done) done();
    });
}

void LiveViewModel::persistLifecycle() {
    // One thread takes the saves in the order asked, each with the journal as it was when asked; a failed
    // save is dropped and the next change saves again.
    static_cast<void>(QtConcurrent::run(&lifecycleQueue_, [store = lifecycleStore_, events = lifecycle_.events(), clock = services_.clock] {
        try {
            store->save(events, clock->now());
        } catch (...) {
        }
    }));
}

bool LiveViewModel::waitForLifecycleSaves(std::chrono::milliseconds limit) {
    return lifecycleQueue_.waitForDone(static_cast<int>(limit.count()));
}

} // namespace pv
