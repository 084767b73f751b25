// The probe's state as the settings block shows it.

#include "investigations/app_response_texts.hpp"

#include <gtest/gtest.h>

namespace pv {
namespace {

// The permission matters only once the switch is on: both rows with enabled false expect "off" and
// no button. Enabled without permission is the one combination of the four that expects the
// button, since there a grant would change the state.
TEST(AppResponseTexts, StateFollowsTheSwitchThenThePermission) {
    using T = AppResponseTexts;
    struct Case {
        bool enabled;
        bool permission;
        const char* title;
        bool button;
    };
    for (const Case c : {Case{false, false, "App response probe: off", false},
                         Case{false, true, "App response probe: off", false},
                         Case{true, true, "App response probe: on", false},
                         Case{true, false, "App response probe: needs accessibility support", true}}) {
        const auto state = T::probeState(c.enabled, c.permission);
        EXPECT_EQ(T::title(state), c.title);
        EXPECT_EQ(T::showsPermissionButton(state), c.button);
    }
}

} // namespace
} // namespace pv
