/*
 * Classifies an entry of a unit folder by walking its links one at a time with readlink and lstat.
 * Stepping by hand, instead of letting the system resolve the whole chain, allows each stop to be
 * checked for unit type and folder. The walk ends at the first masked unit, regular file or broken
 * rule, or when the link limit is reached.
 */
#include "audits/unit_file_link.hpp"

#include "common/path_name.hpp"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace pv {
namespace {

// The unit type a name ends in: ".service" of "foo.service"; empty for none.
std::string_view unitType(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

// Works on the text alone and drops trailing slashes, so that a folder given as "/a/b/" equals the
// parent taken from "/a/b/c.service".
std::string normal(const std::string& path) {
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.ends_with('/'))
        out.pop_back();
    return out;
}

// Expects an absolute path; the parent of "/a" is "/", not an empty string.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

UnitFileLink UnitFileLink::resolve(const std::string& entry, std::span<const std::string> unitFolders) {
    struct stat status {};
    if (lstat(entry.c_str(), &status) != 0) return {};
    if (!S_ISLNK(status.st_mode)) {
        if (S_ISREG(status.st_mode) && status.st_size == 0) return {Kind::masked, {}};
        return {Kind::file, entry};
    }

    const std::string_view type = unitType(lastPathComponent(entry));
    std::string current = entry;
    for (int links = 0; links < maxLinks; ++links) {
        char text[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), text, sizeof text);
        // readlink adds no closing zero and cuts a long text silently, so a full buffer is treated
        // as a failure.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return {};
        std::string next(text, static_cast<std::size_t>(n));
        // A relative target counts from the folder of the link that holds it: "../user/b.service"
        // in /etc/systemd/user becomes /etc/systemd/user/b.service.
        if (!next.starts_with('/')) next = parentOf(current) + "/" + next;
        next = normal(next);
        // Must come before the folder test, which /dev/null would fail.
        if (next == "/dev/null") return {Kind::masked, {}};
        // An alias names a unit of its own type in one of the folders the manager searches.
        const std::string folder = parentOf(next);
        if (unitType(lastPathComponent(next)) != type ||
            std::none_of(unitFolders.begin(), unitFolders.end(),
                         [&](const std::string& unitFolder) { return normal(unitFolder) == folder; }))
            return {};
        if (lstat(next.c_str(), &status) != 0) return {};
        if (S_ISREG(status.st_mode)) {
            if (status.st_size == 0) return {Kind::masked, {}};
            return {Kind::alias, std::move(next)};
        }
        if (!S_ISLNK(status.st_mode)) return {};
        current = std::move(next);
    }
    // The last link allowed led to yet another link; this also ends a loop of links.
    return {};
}

} // namespace pv
