#pragma once

// The main window's sidebar: the product mark, the one-click "feels slow now" trigger, the symptom picker,
// the eight navigation entries under their two headings and the footer. It reads the two models and says
// which destination the user picked; the dashboard owns the destination.

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;

namespace pv {

class DiagnosisViewModel;
class LiveViewModel;
class NavigationItem;
class VorixButton;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 190;
    static constexpr int maximumWidth = 220;

    Sidebar(DiagnosisViewModel& diagnosis, LiveViewModel& live, QWidget* parent = nullptr);

    // Selects the entry whose title is exactly `destination` (none for any other text).
    void showDestination(const QString& destination);

    const std::vector<NavigationItem*>& entries() const { return entries_; }
    VorixButton* feelsSlowButton() const { return feelsSlow_; }
    QComboBox* symptomPicker() const { return symptoms_; }
    QLabel* observationsLine() const { return observations_; }

signals:
    void destinationPicked(const QString& destination);
    // "feels slow now" was pressed.
    void feelsSlowPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showRecording();
    void showObservations();

    DiagnosisViewModel& diagnosis_;
    LiveViewModel& live_;
    std::vector<NavigationItem*> entries_;
    VorixButton* feelsSlow_ = nullptr;
    QComboBox* symptoms_ = nullptr;
    QLabel* observations_ = nullptr;
};

} // namespace pv
