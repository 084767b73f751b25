/*
 * Makes a UUID by filling 16 bytes with random data, overwriting the bits that mark version and
 * variant, and printing the bytes as hexadecimal.
 */
#include "common/uuid.hpp"

#include <array>
#include <cerrno>
#include <fmt/format.h>
#include <random>
#include <sys/random.h>

namespace pv {
namespace {

void fillRandom(std::array<unsigned char, 16>& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // May deliver fewer bytes than asked or be interrupted by a signal; the loop then asks for
        // the rest.
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // A kernel without getrandom: the library's own source of randomness.
            std::random_device device;
            // Starts over from the first byte, replacing what getrandom had already filled.
            for (auto& b : bytes)
                b = static_cast<unsigned char>(device());
            return;
        }
    }
}

} // namespace

std::string randomUUID() {
    std::array<unsigned char, 16> b{};
    fillRandom(b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    // Keeps the low six bits and sets the top two to 10, so FF becomes BF and this group starts
    // with 8, 9, A or B.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    return fmt::format(
        "{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:"
        "02X}{:02X}",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

} // namespace pv
