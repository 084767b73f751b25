/*
 * Supplies the kit's animation curves and the rules that tie scrolling to a view's look. The
 * springs share one normalised curve and differ only in duration. For scrolling, a phase is first
 * worked out from the view's and viewport's rectangles, then turned into an opacity and offset or
 * a scale; an empty phase means the view is at rest, in its final look.
 */
#include "kit/tw_motion.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <cmath>
#include <numbers>

namespace tw {

namespace {

// x = omega * t at which 1 - (1 + x) e^-x reaches 0.999.
constexpr double settledAt = 9.23341;

// A critically damped spring over normalised time: the curve's time 1 is the settling point, where it
// is scaled to land exactly on the target instead of 0.1 % short of it.
qreal springCurve(qreal progress) {
    const auto spring = [](double x) { return 1 - (1 + x) * std::exp(-x); };
    return spring(progress * settledAt) / spring(settledAt);
}

// The easing function is a plain function pointer and cannot carry the response, which therefore
// goes into the duration alone: 0.15 gives 220 ms, 0.3 gives 441 ms.
TWAnimation spring(double response) {
    QEasingCurve curve;
    curve.setCustomType(springCurve);
    return {curve, static_cast<int>(std::lround(TWMotion::springDuration(response) * 1000))};
}

// No bus, an error, a timeout or a value that is not a bool all give false, so motion stays on
// unless the desktop clearly turns animations off.
bool readReduceMotion() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Blocks the caller for up to 250 ms; reduceMotion() keeps the answer, so this happens once
    // per process.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // The portal wraps the value in one or two variants.
    QVariant value = reply.arguments().constFirst();
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.userType() == QMetaType::Bool && !value.toBool();
}

} // namespace

// Unlike springCurve(), this takes real seconds and is not rescaled: at springDuration() it stands
// at about 0.999, not 1.
double TWMotion::springProgress(double seconds, double response) {
    const double x = 2 * std::numbers::pi / response * seconds;
    return 1 - (1 + x) * std::exp(-x);
}

double TWMotion::springDuration(double response) {
    return settledAt * response / (2 * std::numbers::pi);
}

const TWAnimation& TWMotion::press() {
    static const TWAnimation animation = spring(0.15);
    return animation;
}

const TWAnimation& TWMotion::state() {
    static const TWAnimation animation = spring(0.3);
    return animation;
}

const TWAnimation& TWMotion::reveal() {
    static const TWAnimation animation = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.22, 0.8), QPointF(0.24, 1.0), QPointF(1, 1));
        return TWAnimation{curve, 900};
    }();
    return animation;
}

bool TWMotion::reduceMotion() {
    // Read on first use and then kept, so a change of the desktop setting shows after a restart.
    static const bool value = readReduceMotion();
    return value;
}

TWRevealLook twRevealLook(TWScrollPhase phase, bool reduceMotion) {
    if (reduceMotion || !phase) return {1, 0};
    return {0, 32};
}

double twZoomScale(TWScrollPhase phase, bool reduceMotion) {
    if (reduceMotion || !phase || *phase >= 0) return 1;
    // Runs from 0.82 at phase -1 up to 1 at phase 0, without a step: -0.5 gives 0.82 + 0.18 * 0.5
    // = 0.91. Phases of 0 and above have already returned 1.
    return 0.82 + 0.18 * (*phase + 1);
}

TWScrollPhase twRevealPhase(const QRect& view, const QRect& viewport) {
    // A view without height gets a phase, not an empty one, so it stays hidden until it is laid
    // out; this also avoids dividing by zero.
    if (view.height() <= 0) return 0.0;
    const QRect visible = view.intersected(viewport);
    const double fraction = visible.isEmpty() ? 0.0 : double(visible.height()) / view.height();
    // Of a 200 px view, 29 visible pixels (0.145) keep it hidden and 30 (0.15) reveal it. Below
    // that, the sign tells whether it lies above or below the viewport's centre.
    if (fraction >= 0.15) return std::nullopt;
    return view.center().y() < viewport.center().y() ? -1.0 : 1.0;
}

TWScrollPhase twZoomPhase(const QRect& view, const QRect& viewport) {
    if (view.height() <= 0) return std::nullopt;
    const double h = view.height();
    // The phase is the share of the view past the edge, at most 1: 50 of 200 px above the top
    // gives -0.25. The top is tested first, so a view that overflows both edges gets a negative
    // phase.
    if (view.top() < viewport.top()) return -std::min(1.0, (viewport.top() - view.top()) / h);
    if (view.bottom() > viewport.bottom()) return std::min(1.0, (view.bottom() - viewport.bottom()) / h);
    return std::nullopt;
}

} // namespace tw
