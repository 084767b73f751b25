#pragma once

// The "Terminal startup" sheet: a window-modal dialog, fixed at 650 by 650, in which the user measures a
// minimal zsh or, after ticking the one-run consent box, profiles their own start-up files, and reads the
// measured evidence. It is self-contained: whoever opens it only gives it a parent window. Closing it in any
// way while a diagnosis runs stops that diagnosis; Escape and "done" do nothing while it runs.

#include <QDialog>
#include <QList>

#include <memory>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pv {

class ShellDiagnoser;
class ShellDiagnosisController;
struct ShellTrial;
class VorixButton;

class ShellDiagnosisView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetSize = 650;
    static constexpr int inset = 24;
    static constexpr int itemSpacing = 18;
    static constexpr int selfColumnWidth = 75;
    static constexpr int inclusiveColumnWidth = 85;

    // A sheet with a diagnoser of the product's own (the real shell and the user's home folder).
    explicit ShellDiagnosisView(QWidget* parent = nullptr);
    ShellDiagnosisView(std::shared_ptr<ShellDiagnoser> diagnoser, QWidget* parent = nullptr);
    ~ShellDiagnosisView() override;

    ShellDiagnosisController& controller() const { return *controller_; }

    VorixButton* doneButton() const { return done_; }
    QCheckBox* consentBox() const { return consent_; }
    VorixButton* measureButton() const { return measure_; }
    VorixButton* profileButton() const { return profile_; }
    QWidget* progressRow() const { return progress_; }
    VorixButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }
    QWidget* evidence() const { return evidence_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The rows of the measured evidence as shown: one per trial, and one per function.
    QList<QWidget*> trialRows() const;
    QList<QWidget*> functionRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refresh();
    void showEvidence();
    QWidget* trialRow(const QString& title, const ShellTrial& trial, QWidget* parent) const;

    ShellDiagnosisController* controller_;
    VorixButton* done_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QCheckBox* consent_ = nullptr;
    VorixButton* measure_ = nullptr;
    VorixButton* profile_ = nullptr;
    QWidget* progress_ = nullptr;
    VorixButton* cancel_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* evidence_ = nullptr;
    QVBoxLayout* evidenceColumn_ = nullptr;
    bool evidenceShown_ = false;
};

} // namespace pv
