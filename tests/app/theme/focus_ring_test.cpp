// The keyboard's place on every control the program draws itself: each is painted without and with the
// focus, and what the focus adds must be a whole ring in the focus colour, every side of it inside the
// control, whatever the control's state (an "on" switch, a prominent button, a selected entry).

#include "alerts/alert_stepper.hpp"
#include "audits/audits_look.hpp"
#include "build_fonts.hpp"
#include "live/metrics/metric_button.hpp"
#include "offscreen_application.hpp"
#include "shell/navigation_item.hpp"
#include "theme/focus_ring.hpp"
#include "theme/pulse_theme.hpp"
#include "theme/vorix_button.hpp"
#include "widgets/live_page_look.hpp"
#include "widgets/segmented_picker.hpp"
#include "widgets/toggle_row.hpp"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <functional>
#include <memory>

namespace pv {
namespace {

bool inRingColour(QRgb pixel) {
    const QColor ring = focus_ring::color().toQColor();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 40; };
    return near(qRed(pixel), ring.red()) && near(qGreen(pixel), ring.green()) && near(qBlue(pixel), ring.blue());
}

// Where the focus painted the ring's colour over something else.
struct Ring {
    QImage without, with;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < with.width() && y < with.height() && inRingColour(with.pixel(x, y)) &&
               !inRingColour(without.pixel(x, y));
    }
    QRect bounds() const {
        QRect box;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (at(x, y)) box |= QRect(x, y, 1, 1);
        return box;
    }
    // Some ring pixel within `depth` pixels of the box's edge, going in from (x, y) by (dx, dy).
    bool sideAt(int x, int y, int dx, int dy, int depth = 3) const {
        for (int i = 0; i < depth; ++i)
            if (at(x + i * dx, y + i * dy)) return true;
        return false;
    }
};

class FocusRing : public test::OffscreenApplicationTest {
protected:
    void SetUp() override { test::registerBuildFonts(); }
};

TEST_F(FocusRing, EveryControlShowsAWholeRingOnlyWithTheFocus) {
    double stepperValue = 5;
    const struct {
        const char* name;
        std::function<QWidget*(QWidget* host)> make;
    } controls[] = {
        {"alert stepper +",
         [&](QWidget* host) {
             auto* stepper = new AlertStepper({.prefix = {}, .suffix = QStringLiteral(" s"), .range = {1, 10, 1},
                                               .value = [&] { return stepperValue; },
                                               .shown = [&] { return static_cast<std::int64_t>(stepperValue); },
                                               .write = [&](double v) { stepperValue = v; }},
                                              host);
             return stepper->upButton();
         }},
        {"switch, off", [](QWidget* host) { return newSwitch(QStringLiteral("Launch at login"), host); }},
        {"switch, on",
         [](QWidget* host) {
             QCheckBox* toggle = newSwitch(QStringLiteral("Launch at login"), host);
             toggle->setChecked(true);
             return toggle;
         }},
        {"coral button", [](QWidget* host) { return new audits_look::CoralButton(QStringLiteral("Move to Trash"), host); }},
        {"plain button", [](QWidget* host) { return new VorixButton(QStringLiteral("Cancel"), false, host); }},
        {"prominent button", [](QWidget* host) { return VorixButton::primaryAction(QStringLiteral("Diagnose"), host); }},
        {"selected sidebar entry",
         [](QWidget* host) {
             auto* item = new NavigationItem(QStringLiteral("Workloads"), QStringLiteral("list.bullet.indent"), host);
             item->setSelected(true);
             return item;
         }},
        {"outlined tool button",
         [](QWidget* host) {
             auto* button = new QToolButton(host);
             button->setText(QStringLiteral("Export"));
             button->setStyleSheet(live_look::outlinedButton());
             return button;
         }},
        {"metric tile", [](QWidget* host) { return new MetricButton(new QLabel(QStringLiteral("CPU 12%")), host); }},
        {"segmented picker",
         [](QWidget* host) {
             return new SegmentedPicker(QStringLiteral("Range"), {QStringLiteral("Hour"), QStringLiteral("Day")}, host);
         }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget host;
        pulseTheme(&host);
        fillWithFog(&host);
        auto* row = new QHBoxLayout(&host);
        auto* elsewhere = new QLineEdit(&host);
        row->addWidget(elsewhere);
        QWidget* control = c.make(&host);
        row->addWidget(control);
        host.resize(500, 80);
        host.show();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(waitFor([&] { return host.isActiveWindow(); }));

        elsewhere->setFocus(Qt::TabFocusReason);
        processEvents();
        ASSERT_FALSE(control->hasFocus());
        Ring ring{.without = control->grab().toImage(), .with = {}};
        control->setFocus(Qt::TabFocusReason);
        processEvents();
        ASSERT_TRUE(control->hasFocus());
        ring.with = control->grab().toImage();

        const QRect box = ring.bounds();
        if (box.isEmpty()) {
            ADD_FAILURE() << "no ring";
            continue;
        }
        EXPECT_GE(box.width(), 12);
        EXPECT_GE(box.height(), 12);
        // Closed: each side shows at its middle, none cut off by the control's edge.
        const QPoint mid = box.center();
        EXPECT_TRUE(ring.sideAt(box.left(), mid.y(), 1, 0)) << "left side";
        EXPECT_TRUE(ring.sideAt(box.right(), mid.y(), -1, 0)) << "right side";
        EXPECT_TRUE(ring.sideAt(mid.x(), box.top(), 0, 1)) << "top side";
        EXPECT_TRUE(ring.sideAt(mid.x(), box.bottom(), 0, -1)) << "bottom side";
        // A ring, not a fill: the middle stays as it was.
        EXPECT_FALSE(ring.at(mid.x(), mid.y()));
    }
}

} // namespace
} // namespace pv
