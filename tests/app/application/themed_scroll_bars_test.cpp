// The scroll bars of the program's own sheets under the running program's style: each is drawn in the
// program's shades, its track and handle of the palette it sits on, whatever style sheet dresses the area
// around it; none falls back to the stock grey bevels.

#include "../live/live_model_services.hpp"
#include "live_fixtures.hpp"
#include "offscreen_application.hpp"

#include "agents/agent_hook_setup_view.hpp"
#include "live/review/stop_review_view.hpp"
#include "theme/pulse_style.hpp"
#include "theme/pulse_theme.hpp"
#include "widgets/disclosure_group.hpp"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <string>
#include <vector>

namespace pv {
namespace {

using test::Proc;

// Each scroll bar of `sheet` that has something to scroll and does not show the program's track and handle.
std::vector<std::string> stockBars(QWidget* sheet, std::size_t* checked) {
    std::vector<std::string> stock;
    for (QScrollBar* bar : sheet->findChildren<QScrollBar*>()) {
        if (!bar->isVisible() || bar->maximum() == bar->minimum()) continue;
        ++*checked;
        const ScrollBarInk ink = ScrollBarInk::of(bar->palette());
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = option.sliderValue = bar->value();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QImage image = bar->grab().toImage();
        const QPoint track = bar->orientation() == Qt::Vertical ? QPoint(bar->width() / 2, bar->height() - 4)
                                                                : QPoint(bar->width() - 4, bar->height() / 2);
        const std::string name = bar->parentWidget()->parentWidget()->metaObject()->className();
        if (image.pixelColor(handle.center()) != ink.handle) stock.push_back("handle of " + name);
        if (image.pixelColor(track) != ink.track) stock.push_back("track of " + name);
    }
    return stock;
}

class ThemedScrollBars : public test::OffscreenApplicationTest {
protected:
    void SetUp() override { applyApplicationTheme(); }
};

TEST_F(ThemedScrollBars, TheSheetsScrollBarsAreTheProgramsOwn) {
    // A long install path scrolls the JSON sideways.
    AgentHookSetupView hooks("/home/someone/projects/tools/builds/release-candidate/pulse-vorix/out/bin/pulsevorix");
    hooks.resize(640, 640);
    hooks.show();
    hooks.jsonSection()->toggle()->click();
    processEvents();
    std::size_t checked = 0;
    for (const auto& bar : stockBars(&hooks, &checked)) ADD_FAILURE() << "Hook setup: " << bar;

    test::ScriptedServices scripted;
    test::TestLiveModel model(scripted.services());
    model.prepare(test::build({Proc{.pid = 40, .name = "zsh"}, Proc{.pid = 41, .name = "node"},
                               Proc{.pid = 42, .name = "esbuild"}, Proc{.pid = 43, .name = "vite"},
                               Proc{.pid = 44, .name = "tsc"}, Proc{.pid = 45, .name = "jest"}}));
    StopReviewView stop(model, *model.state().review);
    stop.show();
    processEvents();
    for (const auto& bar : stockBars(&stop, &checked)) ADD_FAILURE() << "Stop sheet: " << bar;
    // The JSON's sideways bar and the stop sheet's target list.
    EXPECT_GE(checked, 2u);
}

} // namespace
} // namespace pv
