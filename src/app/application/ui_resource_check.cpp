/*
 * Starts a short-lived offscreen application to learn whether the UI resources load, then removes
 * the runtime folder if it had to make one.
 */
#include "application/ui_resource_check.hpp"

#include "theme/pulse_ui_resources.hpp"

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace pv {

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

bool UIResourceCheck::run(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string runtime;
    const char* existing = std::getenv("XDG_RUNTIME_DIR");
    if (!existing || !*existing) {
        runtime = (std::filesystem::temp_directory_path() / "pulsevorix-check-XXXXXX").string();
        // mkdtemp() writes the real name over the X's in place; on failure the path is emptied, so
        // nothing is removed later.
        if (::mkdtemp(runtime.data()))
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        else
            runtime.clear();
    }
    qInstallMessageHandler(quiet);
    bool loaded = false;
    {
        // The block destroys the application before its runtime folder is deleted.
        QGuiApplication application(argc, argv);
        loaded = PulseUIResources::loaded();
    }
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return loaded;
}

} // namespace pv
