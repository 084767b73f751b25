#pragma once

// A labelled stepper of the alert settings: the label carries the stored value as a whole number, the two
// buttons step it. It shows what is stored even when that lies outside its range, and writes only when the
// user steps, always into the range (a stock spin box would clamp the value and write it back on display).

#ifndef Q_MOC_RUN
#include "alerts/load_alert_settings_form.hpp"
#endif

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QToolButton;

namespace pv {

class AlertStepper : public QWidget {
public:
    struct Binding {
        // The label: prefix, the shown number, suffix.
        QString prefix;
        QString suffix;
        settings_form::StepperRange range;
        // The stored value, in the unit the range and step are in.
        std::function<double()> value;
        // The number the label shows for it.
        std::function<std::int64_t()> shown;
        // Stores a stepped value.
        std::function<void(double)> write;
    };

    explicit AlertStepper(Binding binding, QWidget* parent = nullptr);

    // Reads the stored value again.
    void refresh();

    QString text() const;
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

private:
    void step(bool up);

    Binding binding_;
    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
};

} // namespace pv
