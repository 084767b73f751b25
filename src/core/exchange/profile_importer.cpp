#include "exchange/profile_importer.hpp"

#include "common/descriptor_io.hpp"
#include "common/text.hpp"
#include "common/uuid.hpp"
#include "exchange/profile_readers.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

namespace pv {
namespace {

constexpr std::string_view cannotOpen = "The selected report could not be opened.";
constexpr std::string_view notARegularFile =
    "Choose a regular perf script text or sampled speedscope JSON file smaller than 8 MiB.";
constexpr std::string_view emptyOrTooLarge = "The profile is empty or exceeds 8 MiB.";
constexpr std::string_view notUtf8 =
    "This importer requires UTF-8 perf script text or sampled speedscope JSON.";

// Up to `limit` bytes from the descriptor's current position; an error of the read call is thrown with the
// system's text.
std::string readAtMost(int fd, std::size_t limit, std::size_t expected) {
    std::string bytes;
    bytes.resize(std::min(limit, expected + 1));
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2 + 4096));
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::system_category());
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

// White space and newlines as the format choice trims them: the Unicode space separators (Zs, Zl, Zp),
// tab, U+000A...U+000D and U+0085.
bool isSpaceOrNewline(UChar32 c) {
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Whether the text, with white space and newlines removed from both ends, begins with "{".
bool looksLikeJson(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    int64_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c == '{') return true;
        if (!isSpaceOrNewline(c)) return false;
    }
    return false;
}

} // namespace

namespace ProfileImporter {

ImportedProfile read(const std::filesystem::path& path) {
    // Non-blocking, so a named pipe without a writer cannot hold the import; symbolic links are followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw ProfileImportError(std::string(cannotOpen));
    const Descriptor file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1 ||
        static_cast<std::uintmax_t>(status.st_size) > maximumBytes)
        throw ProfileImportError(std::string(notARegularFile));
    // One byte more than the cap, so a file that grew since its status was read is still caught.
    return parse(readAtMost(file.get(), maximumBytes + 1, static_cast<std::size_t>(status.st_size)));
}

ImportedProfile parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > maximumBytes) throw ProfileImportError(std::string(emptyOrTooLarge));
    if (!text::isValidUtf8(bytes)) throw ProfileImportError(std::string(notUtf8));
    ImportedProfile profile = looksLikeJson(bytes) ? profile_readers::speedscope(bytes)
                              : profile_readers::looksLikePerfScript(bytes)
                                  ? profile_readers::perfScript(bytes)
                                  : profile_readers::sampleProcess(bytes);
    profile.id = randomUUID();
    return profile;
}

} // namespace ProfileImporter
} // namespace pv
