#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Reading a file the program finds by a fixed name (its settings, stores, autostart entry, desktop entries):
// whatever sits at that name may have been put there by anyone, so the open never blocks (a fifo would hold
// the caller until someone writes to it), never acquires a terminal, and only a regular file is read.
struct RegularFile {
    enum class Link { follow, refuse };

    // Opens for reading without blocking; -1 (errno set) when it cannot be opened. With Link::refuse a link at
    // the name itself fails with ELOOP.
    static int open(const std::filesystem::path& location, Link link = Link::follow);

    // The whole content of an open file of 1 to `maximumBytes` bytes; nothing when it is not a regular file,
    // is empty, larger or cannot be read. The size is checked before any byte is read, and a file that grows
    // past the cap while it is read is refused too.
    static std::optional<std::string> readOpen(int fd, std::uint64_t maximumBytes);

    // open() then readOpen().
    static std::optional<std::string> read(const std::filesystem::path& location, std::uint64_t maximumBytes,
                                           Link link = Link::follow);

    // The bytes of a regular file of 1 to `maximumBytes` bytes at an absolute path without ".." components,
    // reached without following a symbolic link at any level (every component is opened relative to the
    // one before it and refused when it is a link) and read in one read of exactly its size; nothing
    // otherwise. Never blocks on a FIFO or device.
    static std::optional<std::vector<std::uint8_t>> readWithoutLinks(std::string_view path, std::int64_t maximumBytes);
};

} // namespace pv
