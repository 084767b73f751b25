// The C entry points of libpulsevorix-app.so, the only symbols the library exports. The executable
// finds them with dlsym (see app_library.hpp for their signatures).

#include "common/descriptor_io.hpp"

#include <string_view>
#include <unistd.h>

#define PV_APP_EXPORT extern "C" __attribute__((visibility("default")))

PV_APP_EXPORT int pulsevorix_check_ui_resources(int, char**) {
    // The kit's fonts are not laid out by this build yet.
    return 0;
}

PV_APP_EXPORT int pulsevorix_run_application(int, char**) {
    pv::writeAll(STDERR_FILENO, "PulseVorix: the windowed application is not part of this build.\n");
    return 1;
}
