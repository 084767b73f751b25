// The C entry point of libpulsevorix-capture.so, the only symbol the library exports. The executable finds
// it with dlsym (see app_library.hpp for its signature).

#include "capture/pulse_diagnostic_command.hpp"

#include <string_view>
#include <vector>

extern "C" __attribute__((visibility("default"))) int pulsevorix_run_capture(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return pv::PulseDiagnosticCommand::run(arguments);
}
