#include "common/regular_file.hpp"

#include "common/descriptor_io.hpp"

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

} // namespace pv
