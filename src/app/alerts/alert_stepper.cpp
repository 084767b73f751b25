/*
 * Draws one stored number as a label with a minus and a plus button, and steps it through the
 * callbacks of its Binding. The widget keeps no copy of the number: refresh() and step() ask the
 * value callback again, so a change made elsewhere shows after the next refresh(). A click runs
 * step(), which checks the range, writes the stepped value and then redraws from the store. The
 * callbacks already run in the constructor, so what they refer to must exist by then and outlive
 * the widget.
 */
#include "alerts/alert_stepper.hpp"

#include "alerts/alert_form.hpp"
#include "alerts/alerts_texts.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/text_styles.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace pv {
namespace {

constexpr int buttonWidth = 26;
constexpr int buttonHeight = 22;

QToolButton* stepButton(const QString& face, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(face);
    button->setAccessibleName(name);
    button->setFixedSize(buttonWidth, buttonHeight);
    // While the button is held down, clicked arrives repeatedly, and each one is a full read,
    // check and write through step().
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::TabFocus);
    // A style sheet's border replaces the style's focus frame: the keyboard's place is its own rule.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 5px; padding: 0; }"
                                         "QToolButton:focus { %3 }"
                                         "QToolButton:disabled { border-color: %2; }")
                              .arg(PulseTheme::mintInk.opacity(0.35).toQColor().name(QColor::HexArgb),
                                   PulseTheme::secondaryInk.opacity(0.15).toQColor().name(QColor::HexArgb),
                                   focus_ring::border()));
    alert_form::tintControl(button, PulseTheme::mintInk);
    return button;
}

} // namespace

AlertStepper::AlertStepper(Binding binding, QWidget* parent) : QWidget(parent), binding_(std::move(binding)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(TextStyles::body());
    down_ = stepButton(QStringLiteral("\u2212"), alerts_texts::stepDown, this);
    up_ = stepButton(QStringLiteral("+"), alerts_texts::stepUp, this);
    row->addWidget(label_, 1);
    row->addWidget(down_);
    row->addWidget(up_);
    connect(down_, &QToolButton::clicked, this, [this] { step(false); });
    connect(up_, &QToolButton::clicked, this, [this] { step(true); });
    refresh();
}

void AlertStepper::refresh() {
    const QString shown = binding_.prefix + QString::number(binding_.shown()) + binding_.suffix;
    if (label_->text() != shown) label_->setText(shown);
    const double value = binding_.value();
    up_->setEnabled(settings_form::canStepUp(value, binding_.range));
    down_->setEnabled(settings_form::canStepDown(value, binding_.range));
}

QString AlertStepper::text() const {
    return label_->text();
}

void AlertStepper::step(bool up) {
    const double value = binding_.value();
    // The buttons' enabled state dates from the last refresh(), so the range is checked again
    // against the value just read.
    if (up ? !settings_form::canStepUp(value, binding_.range) : !settings_form::canStepDown(value, binding_.range))
        return;
    binding_.write(up ? settings_form::steppedUp(value, binding_.range)
                      : settings_form::steppedDown(value, binding_.range));
    // Reads back what was really stored: if the write was refused, the label returns to the old
    // number.
    refresh();
}

} // namespace pv
