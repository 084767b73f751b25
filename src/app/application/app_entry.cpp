// The C entry points of libpulsevorix-app.so, the only symbols the library exports. The executable
// finds them with dlsym (see app_library.hpp for their signatures).

#include "application/ui_resource_check.hpp"
#include "common/descriptor_io.hpp"

#include <unistd.h>

#define PV_APP_EXPORT extern "C" __attribute__((visibility("default")))

PV_APP_EXPORT int pulsevorix_check_ui_resources(int argc, char** argv) {
    return pv::UIResourceCheck::run(argc, argv) ? 1 : 0;
}

PV_APP_EXPORT int pulsevorix_run_application(int, char**) {
    pv::writeAll(STDERR_FILENO, "PulseVorix: the windowed application is not part of this build.\n");
    return 1;
}
