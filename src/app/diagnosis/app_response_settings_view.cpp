/*
 * Builds the collapsible block once and afterwards only changes its title, texts and visibility.
 * Presses on the switch and the button go to the live model; the model's two change signals lead
 * back to refresh, which derives everything shown from the model's current values. The view keeps
 * no copy of the setting, so the model alone decides what is displayed.
 */
#include "diagnosis/app_response_settings_view.hpp"

#include "diagnosis/report_look.hpp"
#include "investigations/app_response_texts.hpp"
#include "live/model/live_view_model.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/disclosure_group.hpp"
#include "widgets/text_line.hpp"
#include "widgets/toggle_row.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pv {

// `live` is kept by reference and used by the handlers, so the model must outlive this view.
AppResponseSettingsView::AppResponseSettingsView(LiveViewModel& live, QWidget* parent)
    : QWidget(parent), live_(live) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    QBoxLayout* body = nullptr;
    // column() also sets `body` to the layout used from here on, so it has to come before the
    // first line is added. The order of the calls below is the order on screen.
    QWidget* content = report_look::column(body, 10);
    body->setContentsMargins(0, 8, 0, 0);

    // Said before the switch, so nobody switches on a probe that cannot ask anything.
    accessibilityOffNote_ =
        report_look::line(body, AppResponseTexts::accessibilityOffNote, TextStyles::caption(), PulseTheme::secondaryInk);
    serviceNote_ = report_look::line(body, {}, TextStyles::caption(), PulseTheme::secondaryInk);
    auto* toggleHost = new QWidget(content);
    toggle_ = buildToggleRow(*toggleHost, qText(AppResponseTexts::toggleTitle)).first;
    body->addWidget(toggleHost);
    report_look::line(body, AppResponseTexts::whatIsRead, TextStyles::caption(), PulseTheme::secondaryInk);
    permissionButton_ = new VorixButton(qText(AppResponseTexts::permissionButton), false, content);
    body->addWidget(permissionButton_, 0, Qt::AlignLeft);
    permissionNote_ =
        report_look::line(body, AppResponseTexts::permissionNote, TextStyles::caption(), PulseTheme::secondaryInk);
    report_look::line(body, AppResponseTexts::scopeNote, TextStyles::caption(), PulseTheme::secondaryInk);

    // The title starts empty and is filled by the refresh() that ends the constructor.
    group_ = new DisclosureGroup({}, content, this);
    group_->toggle()->setFont(TextStyles::caption(QFont::Medium));
    outer->addWidget(group_);

    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        // Sends only a real difference, so a switch that already agrees with the model causes no
        // second call.
        if (on != live_.appResponseEnabled()) live_.setAppResponseEnabled(on);
    });
    connect(permissionButton_, &QAbstractButton::clicked, this, [this] { live_.requestAppResponsePermission(); });
    connect(&live_, &LiveViewModel::appResponseEnabledChanged, this, &AppResponseSettingsView::refresh);
    connect(&live_, &LiveViewModel::appResponsePermissionAvailableChanged, this, &AppResponseSettingsView::refresh);
    refresh();
}

void AppResponseSettingsView::refresh() {
    const auto& trust = live_.appResponseTrust();
    const bool known = live_.appResponsePermissionKnown();
    // An unknown permission counts as answered; only a known trust in the unavailable state makes
    // this false. The block thus does not report a missing service before anything is known.
    const bool answered = !known || trust.state != AccessibilityTrust::State::unavailable;
    const auto state =
        AppResponseTexts::probeState(live_.appResponseEnabled(), live_.appResponsePermissionAvailable(), answered);
    group_->setTitle(qText(AppResponseTexts::title(state)));
    if (toggle_->isChecked() != live_.appResponseEnabled()) {
        // Without the blocker, setChecked would emit toggled and run the handler meant for the
        // user's own presses.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(live_.appResponseEnabled());
        toggle_->update();
    }
    const bool asking = AppResponseTexts::showsPermissionButton(state);
    // Linux desktops have no prompt to show: a button that could never be pressed is left out, and the
    // sentence beside it says where the desktop's own setting is.
    permissionButton_->setVisible(asking && live_.canRequestAppResponsePermission());
    permissionNote_->setVisible(asking);
    accessibilityOffNote_->setVisible(
        AppResponseTexts::showsAccessibilityOff(known, live_.appResponsePermissionAvailable(), answered));
    // While the permission is unknown the note is empty, and display() gets false as its second
    // argument.
    const std::string note = known ? AppResponseTexts::serviceNote(!answered, trust.reason) : std::string();
    serviceNote_->display(note, !note.empty());
}

} // namespace pv
