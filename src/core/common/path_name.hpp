#pragma once

// Names taken from paths held as text (executables, working folders, bundles), without touching the disk,
// and the one reading that does: a path with its links resolved.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The last component of a path the way a file-path conversion names it: trailing slashes do not count
// ("/a/b/" gives "b"), the root folder is "/" however many slashes write it, a path without a slash is its
// own last component, and the empty path stays empty.
std::string_view lastPathComponent(std::string_view path);

// The non-empty components of a path, for opening it one component at a time; nothing when a component is
// ".." or there is none.
std::optional<std::vector<std::string>> pathComponents(std::string_view path);

// The file a path resolves to, for matching a program named in a file against the executables the kernel
// reports (which have every link resolved); the path itself when it does not resolve.
std::string resolvedPath(const std::string& path);

} // namespace pv
