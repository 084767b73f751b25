#pragma once

// The collapsible settings block of the app-response probe on the Diagnose page: its title says the probe's
// state, its body switches the probe, says what it reads and does not measure, and, while the probe is on
// without the desktop's accessibility support, says how it is turned on; whenever that support is known to
// be off it says so above the switch. It changes nothing but the live model's probe setting and redraws
// whenever the setting or the trust flag changes.

#include <QWidget>

class QCheckBox;

namespace pv {

class DisclosureGroup;
class LiveViewModel;
class TextLine;
class VorixButton;

class AppResponseSettingsView : public QWidget {
public:
    explicit AppResponseSettingsView(LiveViewModel& live, QWidget* parent = nullptr);

    DisclosureGroup* group() const { return group_; }
    QCheckBox* toggle() const { return toggle_; }
    // Shown only while access is missing with the probe on, and only where the platform has a prompt.
    VorixButton* permissionButton() const { return permissionButton_; }
    TextLine* permissionNote() const { return permissionNote_; }
    // Above the switch, shown only while the desktop's accessibility support is known to be off.
    TextLine* accessibilityOffNote() const { return accessibilityOffNote_; }
    // Above the switch too: why the desktop's accessibility service is not available, or what limits it.
    TextLine* serviceNote() const { return serviceNote_; }

private:
    void refresh();

    LiveViewModel& live_;
    DisclosureGroup* group_ = nullptr;
    QCheckBox* toggle_ = nullptr;
    VorixButton* permissionButton_ = nullptr;
    TextLine* permissionNote_ = nullptr;
    TextLine* accessibilityOffNote_ = nullptr;
    TextLine* serviceNote_ = nullptr;
};

} // namespace pv
