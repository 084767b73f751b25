#include "common/regular_file.hpp"

#include "common/descriptor_io.hpp"
#include "common/path_name.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {

int RegularFile::open(const std::filesystem::path& location, Link link) {
    return ::open(location.c_str(),
                  O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link == Link::refuse ? O_NOFOLLOW : 0));
}

std::optional<std::string> RegularFile::readOpen(int fd, std::uint64_t maximumBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > maximumBytes) return std::nullopt;

    // Read at most one byte past the cap, so a file that grew after the size check is still refused.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maximumBytes) return std::nullopt;
            bytes.resize(std::min<std::uint64_t>(bytes.size() + 65'536, maximumBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled == 0 || filled > maximumBytes) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> RegularFile::read(const std::filesystem::path& location, std::uint64_t maximumBytes,
                                             Link link) {
    const Descriptor file(open(location, link));
    if (file.get() < 0) return std::nullopt;
    return readOpen(file.get(), maximumBytes);
}

std::optional<std::vector<std::uint8_t>> RegularFile::readWithoutLinks(std::string_view path, std::int64_t maximumBytes) {
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::nullopt;
    const auto split = pathComponents(path);
    if (!split) return std::nullopt;
    const std::vector<std::string>& components = *split;

    // One component at a time, each opened relative to the folder before it and refused when it is a
    // symbolic link, so no link anywhere on the path is followed. Non-blocking, so a FIFO or device in a
    // scanned folder cannot stall the reader; no controlling terminal is ever acquired by opening one.
    Descriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) return std::nullopt;
    for (std::size_t i = 0; i < components.size(); ++i) {
        int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        if (i + 1 < components.size()) flags |= O_DIRECTORY;
        const int next = openat(current.get(), components[i].c_str(), flags);
        if (next < 0) return std::nullopt;
        current.reset(next);
    }

    struct stat status {};
    if (fstat(current.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < 1 || status.st_size > maximumBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    const ssize_t n = ::read(current.get(), bytes.data(), bytes.size());
    if (n != static_cast<ssize_t>(bytes.size())) return std::nullopt;
    return bytes;
}

} // namespace pv
