#pragma once

// The "--check-ui-resources" road: answers whether the kit's fonts can be found and registered, with
// nothing but the entry point's own line on the standard streams.

namespace pv {

struct UIResourceCheck {
    // True when the resources loaded. Runs a QGuiApplication on the offscreen platform (so no display
    // is needed), with a private runtime folder when none is set, and keeps Qt's own messages quiet.
    static bool run(int argc, char** argv);

    UIResourceCheck() = delete;
};

} // namespace pv
