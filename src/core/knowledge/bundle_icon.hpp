#pragma once

// The icon an application bundle declares for itself: its Contents/Info.plist names, under CFBundleIconFile,
// a file in Contents/Resources, with ".icns" understood when the name has no extension. Only that file
// counts as the application's icon; what a file manager shows for the bundle's folder is a folder.

#include <cstdint>
#include <optional>
#include <string>

namespace pv {

struct BundleIcon {
    // An icon file larger than this is not read.
    static constexpr std::uint64_t maximumBytes = 4 * 1024 * 1024;

    // The path of the icon file the bundle's information property list names; nothing when the list cannot
    // be read (it is read without following any symbolic link, at most 128 KiB), names none, or names
    // anything but a plain file name (a path or ".." never leaves the bundle's resources).
    static std::optional<std::string> declaredFile(const std::string& bundlePath);

    // The declared file's bytes, read without following a link at its name; nothing when there is none or
    // it is empty, not a regular file or larger than maximumBytes.
    static std::optional<std::string> read(const std::string& bundlePath);
};

} // namespace pv
