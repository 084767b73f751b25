// Opening the application library. Only the executable compiles this file; it links no Qt, so nothing of
// Qt is mapped until one of the windowed roads calls entry().

#include "app_library.hpp"

#include "common/descriptor_io.hpp"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace pv {

namespace {

// The folder of the running executable, from the kernel rather than argv[0] (which is a bare name when
// the program was found on PATH). Empty when it cannot be read.
std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string text(path, static_cast<std::size_t>(n));
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? std::string{} : text.substr(0, slash);
}

[[noreturn]] void failWith(const std::string& what, const char* detail) {
    std::string line = "PulseVorix: ";
    line += what;
    if (detail) {
        line += ": ";
        for (const char* c = detail; *c; ++c)
            line += (*c == '\n' ? ' ' : *c);
    }
    line += '\n';
    writeAll(STDERR_FILENO, line);
    std::_Exit(1);
}

// Opens one of the program's libraries, installed folder first, then beside the executable.
void* libraryEntry(std::string_view fileName, std::string_view what, const char* symbol) {
    const std::string folder = executableFolder();
    const std::string candidates[] = {
        folder + "/" + std::string(AppLibrary::installedFolder) + "/" + std::string(fileName),
        folder + "/" + std::string(fileName),
    };
    void* handle = nullptr;
    const char* error = nullptr;
    for (const auto& candidate : candidates) {
        if (::access(candidate.c_str(), F_OK) != 0) continue;
        handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        error = ::dlerror();
    }
    if (!handle)
        failWith("the " + std::string(what) + " library could not be opened",
                 error ? error : std::string(fileName).c_str());
    void* function = ::dlsym(handle, symbol);
    if (!function) failWith("the " + std::string(what) + " library has no entry point", symbol);
    return function;
}

} // namespace

void* AppLibrary::entry(const char* symbol) {
    return libraryEntry(fileName, "application", symbol);
}

void* CaptureLibrary::entry(const char* symbol) {
    return libraryEntry(fileName, "capture", symbol);
}

} // namespace pv
