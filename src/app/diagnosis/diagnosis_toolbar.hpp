#pragma once

// The row above the Diagnose page: its title, profile import, trace export, the "Recent runs" and
// "Known-good baseline" menus, and an amber warning for each store that failed. It reads the diagnosis
// controller and follows each change it publishes; the two deletions go through the confirmations the
// page asks for.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QMenu;

namespace pv {

class DiagnosisViewModel;
class VorixButton;

class DiagnosisToolbar : public QWidget {
public:
    static constexpr int horizontalInset = 28;
    static constexpr int topInset = 16;
    static constexpr int warningSide = 14;

    struct Confirmations {
        std::function<void()> deleteRecentRuns;
        std::function<void()> deleteBaseline;
    };

    DiagnosisToolbar(DiagnosisViewModel& diagnosis, Confirmations confirmations, QWidget* parent = nullptr);

    // What a store warning says on hover and to a screen reader: the store's error, or `fallback` when the
    // error has no words.
    static QString warningText(const std::string& error, std::string_view fallback);

    VorixButton* importButton() const { return import_; }
    VorixButton* exportButton() const { return export_; }
    VorixButton* recentRunsButton() const { return recent_; }
    VorixButton* baselineButton() const { return baseline_; }
    QLabel* historyWarning() const { return historyWarning_; }
    QLabel* baselineWarning() const { return baselineWarning_; }
    // The menus as they stand; they open under their buttons.
    QMenu* recentRunsMenu() const { return recentMenu_; }
    QMenu* baselineMenu() const { return baselineMenu_; }

private:
    void refreshButtons();
    void refreshRecentRuns();
    void refreshWarnings();
    void popUp(QMenu* menu, VorixButton* under);

    DiagnosisViewModel& diagnosis_;
    Confirmations confirmations_;
    VorixButton* import_ = nullptr;
    VorixButton* export_ = nullptr;
    VorixButton* recent_ = nullptr;
    VorixButton* baseline_ = nullptr;
    QLabel* historyWarning_ = nullptr;
    QLabel* baselineWarning_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* baselineMenu_ = nullptr;
};

} // namespace pv
