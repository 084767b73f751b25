#include "audits/launch_program.hpp"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace pv {

namespace {

bool hasParentComponent(std::string_view path) {
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return true;
        if (slash == std::string_view::npos) return false;
        rest.remove_prefix(slash + 1);
    }
}

} // namespace

std::optional<std::string> LaunchProgram::resolve(std::string_view word, const std::vector<std::string>& searchPath) {
    if (word.empty()) return std::nullopt;
    if (word.starts_with('/')) {
        if (hasParentComponent(word)) return std::nullopt;
        return std::string(word);
    }
    if (word.find('/') != std::string_view::npos) return std::nullopt;
    for (const auto& folder : searchPath) {
        if (!folder.starts_with('/')) continue;
        std::string candidate = folder;
        if (!candidate.ends_with('/')) candidate += '/';
        candidate += word;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0)
            return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> LaunchProgram::searchPath() {
    std::vector<std::string> folders;
    const char* setting = std::getenv("PATH");
    std::string_view rest = setting != nullptr ? setting : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (folder.starts_with('/')) folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

} // namespace pv
