#pragma once

// The diagnosis controller as far as the application shell needs it: the symptom the next slow-moment mark
// names, whether a recording runs, and the weak link to the live model. Recording, history and the reports
// arrive with the diagnosis pages; until then markSlowMoment() and loadHistory() have nothing to run.

#ifndef Q_MOC_RUN
#include "records/follow_up.hpp"
#endif

#include <QObject>
#include <QPointer>

namespace pv {

class LiveViewModel;

class DiagnosisViewModel : public QObject {
    Q_OBJECT
public:
    explicit DiagnosisViewModel(QObject* parent = nullptr) : QObject(parent) {}

    ReportedSymptom selectedSymptom() const { return selectedSymptom_; }
    void setSelectedSymptom(ReportedSymptom symptom);
    bool isRecording() const { return recording_; }
    // Does nothing while a recording runs.
    void markSlowMoment();
    // Loads the recent runs and the saved baseline, once per process.
    void loadHistory();
    bool historyLoaded() const { return historyLoaded_; }

    // The live model the recordings read from; a weak link.
    void setLiveSource(LiveViewModel* live);
    LiveViewModel* liveSource() const;

signals:
    void selectedSymptomChanged();
    void recordingChanged(bool recording);

protected:
    // The recording itself sets it; tests drive it through a subclass.
    void setRecording(bool recording);

private:
    ReportedSymptom selectedSymptom_ = ReportedSymptom::wholeMac;
    bool recording_ = false;
    bool historyLoaded_ = false;
    QPointer<QObject> liveSource_;
};

} // namespace pv
