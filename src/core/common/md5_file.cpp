/*
 * Hashes a file through a single descriptor that is opened, checked with fstat and then read piece
 * by piece into a libgcrypt digest, so the checks and the bytes concern the same file.
 */
#include "common/md5_file.hpp"

#include "common/gcrypt_init.hpp"
#include "common/regular_file.hpp"

#include <gcrypt.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace pv {

std::optional<std::string> md5HexOfFile(const std::string& path, std::uint64_t maximumBytes) {
    initialiseGcrypt();
    const int fd = RegularFile::open(path, RegularFile::Link::refuse);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > maximumBytes)
        return std::nullopt;
    gcry_md_hd_t digest = nullptr;
    if (gcry_md_open(&digest, GCRY_MD_MD5, 0) != 0) return std::nullopt;
    // Declared after the descriptor's guard, so a return frees the digest first and closes the
    // file last.
    struct DigestCloser {
        gcry_md_hd_t d;
        ~DigestCloser() { gcry_md_close(d); }
    } digestCloser{digest};
    char buffer[64 * 1024];
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        // The size from fstat can be outdated by now, so the cap is applied again to the bytes
        // actually read.
        total += static_cast<std::uint64_t>(n);
        if (total > maximumBytes) return std::nullopt;
        gcry_md_write(digest, buffer, static_cast<std::size_t>(n));
    }
    const unsigned char* bytes = gcry_md_read(digest, GCRY_MD_MD5);
    if (bytes == nullptr) return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // High half first, so the byte 0x3f becomes "3f".
    for (int i = 0; i < 16; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0xf];
    }
    return out;
}

} // namespace pv
