/*
 * Takes paths apart by searching for slashes, and calls realpath for the one answer that needs the
 * disk.
 */
#include "common/path_name.hpp"

#include <cstdlib>
#include <limits.h>
#include <stdlib.h>

namespace pv {

std::string_view lastPathComponent(std::string_view path) {
    const auto end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return path.empty() ? path : std::string_view("/");
    // For "/a/b/" `end` is 3, which leaves "/a/b"; its last slash is at 2, so the result is "b".
    path = path.substr(0, end + 1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::vector<std::string>> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    for (std::string_view rest = path; !rest.empty();) {
        const auto slash = rest.find('/');
        const auto component = rest.substr(0, slash);
        // Just ".." is refused; "." passes as an ordinary component.
        if (component == "..") return std::nullopt;
        if (!component.empty()) components.emplace_back(component);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (components.empty()) return std::nullopt;
    return components;
}

std::string resolvedPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    if (real == nullptr) return path;
    std::string out(real);
    std::free(real);
    return out;
}

} // namespace pv
