#pragma once

// The page that invites the user to record while the slowdown is happening: the two recording lengths, the
// start button, the comparison notice when a known-good baseline is saved, the last error, the entry to the
// separate terminal start-up diagnosis, and what a recording reads. It starts nothing but through its start
// action; the terminal entry only opens that sheet.

#ifndef Q_MOC_RUN
#include "diagnosis/diagnosis_workflow.hpp"
#include "diagnosis/diagnostic_report.hpp"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;

namespace pv {

class SegmentedPicker;
class ShellDiagnosisView;
class TextLine;
class VorixButton;

// The four things a recording reads, side by side where they fit in one row, otherwise in a column.
class CapabilityList : public QWidget {
public:
    static constexpr int rowSpacing = 24;
    static constexpr int columnSpacing = 10;

    explicit CapabilityList(QWidget* parent = nullptr);

    bool inRow() const;
    // The width the row arrangement needs.
    int rowWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    const QList<QWidget*>& items() const { return items_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QBoxLayout* layout_ = nullptr;
    QList<QWidget*> items_;
};

class StartDiagnosisView : public QWidget {
public:
    static constexpr int spacing = 26;
    static constexpr int padding = 48;
    static constexpr int textWidth = 590;
    static constexpr int pickerWidth = 260;
    static constexpr int emblemSide = 92;

    struct Inputs {
        CaptureLength selectedLength = CaptureLength::quick;
        // The saved known-good baseline, valid for the call only.
        const DiagnosticReport* savedBaseline = nullptr;
        std::optional<std::string> errorMessage;
    };
    struct Actions {
        std::function<void()> onStart;
        // A person picked a length.
        std::function<void(CaptureLength)> onLengthPicked;
    };

    explicit StartDiagnosisView(Actions actions, QWidget* parent = nullptr);

    void show(const Inputs& inputs);

    SegmentedPicker* lengthPicker() const { return picker_; }
    VorixButton* startButton() const { return start_; }
    // Null while absent.
    TextLine* baselineNotice() const;
    QWidget* errorLine() const;
    VorixButton* terminalEntry() const { return terminal_; }
    CapabilityList* capabilities() const { return capabilities_; }
    // The terminal start-up sheet while it is open.
    ShellDiagnosisView* shellSheet() const;

private:
    void showLength(CaptureLength length);
    void openShellSheet();

    Actions actions_;
    SegmentedPicker* picker_ = nullptr;
    VorixButton* start_ = nullptr;
    TextLine* notice_ = nullptr;
    QWidget* noticeRow_ = nullptr;
    QBoxLayout* layout_ = nullptr;
    QWidget* error_ = nullptr;
    std::optional<std::string> shownError_;
    VorixButton* terminal_ = nullptr;
    CapabilityList* capabilities_ = nullptr;
    QPointer<ShellDiagnosisView> shellSheet_;
};

} // namespace pv
