#pragma once

// The sheet that shows, for one agent at a time, which settings file to edit and the exact hook JSON that
// makes the agent report to this program, with buttons that copy it (and, for Codex, its resume command).
// It writes no file and changes no agent setting. Each opening starts with Codex selected and the JSON
// collapsed; the JSON section keeps its state while the user switches agents. Escape closes it.

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QPlainTextEdit;

namespace pv {

class DisclosureGroup;
class SegmentedPicker;
class VorixButton;

class AgentHookSetupView : public QDialog {
    Q_OBJECT
public:
    static constexpr int inset = 24;
    static constexpr int rowSpacing = 14;
    static constexpr int jsonPixels = 11;
    static constexpr int jsonPadding = 12;
    static constexpr double jsonCornerRadius = 7;

    // `executable`: the program the hook command runs (this one's, resolved from /proc/self/exe).
    explicit AgentHookSetupView(std::string executable, QWidget* parent = nullptr);
    // For this program.
    explicit AgentHookSetupView(QWidget* parent = nullptr);

    QString provider() const;
    // Selects an agent as the picker does; an unknown name changes nothing.
    void setProvider(const QString& provider);
    // The JSON of the selected agent, or the text that takes its place.
    QString configuration() const;

    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }
    SegmentedPicker* picker() const { return picker_; }
    DisclosureGroup* jsonSection() const { return json_; }
    QPlainTextEdit* jsonText() const { return jsonText_; }
    VorixButton* copyButton() const { return copy_; }
    // Shown only while Codex is selected.
    QWidget* codexBlock() const { return codexBlock_; }
    QLabel* codexNote() const { return codexNote_; }
    VorixButton* copyResumeButton() const { return copyResume_; }
    QLabel* keepSettingsNote() const { return keepSettings_; }

private:
    void showProvider();
    void placeJSON(bool expanded);

    const std::string executable_;
    QString provider_;
    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    SegmentedPicker* picker_ = nullptr;
    DisclosureGroup* json_ = nullptr;
    QPlainTextEdit* jsonText_ = nullptr;
    VorixButton* copy_ = nullptr;
    QWidget* codexBlock_ = nullptr;
    QLabel* codexNote_ = nullptr;
    VorixButton* copyResume_ = nullptr;
    QLabel* keepSettings_ = nullptr;
};

} // namespace pv
