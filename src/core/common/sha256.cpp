#include "common/sha256.hpp"

#include "common/gcrypt_init.hpp"

#include <gcrypt.h>

#include <mutex>

namespace pv {

// libgcrypt must be initialised once before its first use; a library already in the process (libsystemd
// uses it too) may have done so.
void initialiseGcrypt() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return;
        gcry_check_version(nullptr);
        // Digests of identifiers need no secure memory.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

std::string sha256Hex(std::string_view bytes) {
    initialiseGcrypt();
    constexpr std::size_t length = 32;
    unsigned char digest[length];
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, bytes.data(), bytes.size());
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned char byte : digest) {
        out += hex[byte >> 4];
        out += hex[byte & 0xf];
    }
    return out;
}

} // namespace pv
