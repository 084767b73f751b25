#include "process/process_understanding.hpp"

#include "common/path_name.hpp"

#include <vector>

namespace pv {

std::optional<std::string> ProcessUnderstanding::appPath(std::string_view executable) {
    if (!executable.starts_with('/')) return std::nullopt;

    // The ".." check covers the whole path, also past the bundle, so walk every component first.
    std::vector<std::string_view> components;
    std::string_view rest = executable;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (component.empty()) continue;
        if (component == "..") return std::nullopt;
        components.push_back(component);
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!components[i].ends_with(".app")) continue;
        if (i + 1 == components.size()) return std::nullopt; // the bundle itself is not inside a bundle
        std::string path;
        for (std::size_t j = 0; j <= i; ++j) {
            path += '/';
            path += components[j];
        }
        return path;
    }
    return std::nullopt;
}

std::string ProcessUnderstanding::appDisplayName(std::string_view bundlePath) {
    std::string_view last = lastPathComponent(bundlePath);
    // A leading dot starts a hidden name, not an extension.
    const auto dot = last.rfind('.');
    if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    return std::string(last);
}

} // namespace pv
