#pragma once

// The kit's timing in one place, and the two scroll-linked entrance effects as pure functions of the
// scroll phase, so any view can apply them and tests can read them without a clock.

#include <QEasingCurve>
#include <QRect>
#include <optional>

namespace tw {

struct TWAnimation {
    QEasingCurve curve;
    int durationMs = 0;
};

struct TWMotion {
    // Critically damped springs (response 0.15 s and 0.3 s) as curves that settle to 99.9 % at their
    // duration, and the reveal's cubic curve (0.22, 0.8), (0.24, 1.0) over 0.9 s.
    static const TWAnimation& press();
    static const TWAnimation& state();
    static const TWAnimation& reveal();

    // Progress of a critically damped spring of `response` seconds, `seconds` after it started.
    static double springProgress(double seconds, double response);
    // How long such a spring takes to come within 0.1 % of its target.
    static double springDuration(double response);

    // Whether the desktop asks for less motion (its "enable-animations" setting, read once through the
    // settings portal); false where no desktop answers.
    static bool reduceMotion();

    TWMotion() = delete;
};

// A scroll phase: nothing is the identity (the view is in view); otherwise a value in -1...1, negative
// on the top side of the scroll container and positive on the bottom side.
using TWScrollPhase = std::optional<double>;

struct TWRevealLook {
    double opacity = 1;
    double offsetY = 0; // logical pixels, down
    bool operator==(const TWRevealLook&) const = default;
};

// Fade and rise: in view it is shown as it is; out of view it is transparent and 32 px low.
TWRevealLook twRevealLook(TWScrollPhase phase, bool reduceMotion);
// Shrink at the top edge: 0.82 + 0.18 x (v + 1) about the top centre for v below 0, else 1.
double twZoomScale(TWScrollPhase phase, bool reduceMotion);

// The phases of a view with geometry `view` inside a viewport `viewport` (same coordinates): the reveal
// counts the view in view once 15 % of it is visible; the zoom follows the part outside continuously.
TWScrollPhase twRevealPhase(const QRect& view, const QRect& viewport);
TWScrollPhase twZoomPhase(const QRect& view, const QRect& viewport);

} // namespace tw
