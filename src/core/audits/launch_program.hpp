#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Which program a launch file or desktop entry names, found without running anything.
struct LaunchProgram {
    // The file a program word stands for: an absolute path without a ".." component as it is; a bare name
    // (no slash) looked up in the folders of `searchPath` in order, the first regular file there that may be
    // executed; anything else (a relative path with a slash) names nothing.
    static std::optional<std::string> resolve(std::string_view word, const std::vector<std::string>& searchPath);

    // The absolute folders of $PATH, in order.
    static std::vector<std::string> searchPath();
};

} // namespace pv
