#pragma once

// Names taken from paths held as text (executables, working folders, bundles), without touching the disk.

#include <string_view>

namespace pv {

// The last component of a path the way a file-path conversion names it: trailing slashes do not count
// ("/a/b/" gives "b"), the root folder is "/" however many slashes write it, a path without a slash is its
// own last component, and the empty path stays empty.
std::string_view lastPathComponent(std::string_view path);

} // namespace pv
