/*
 * Reads a small text file whole and parses the unsigned numbers in it strictly, giving an absent
 * value instead of a partial or wrapped one. Both keyed lookups take the rest of the matching line
 * from lineAfter, strip the blanks around it and leave the digits to unsignedValue. No state is
 * kept between calls.
 */
#include "sampling/kernel_text.hpp"

#include "pv_proc_reader.hpp"

#include <fcntl.h>
#include <limits>

namespace pv {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The complete line that starts with `key` followed by `separator`, without the key and separator.
std::optional<std::string_view> lineAfter(std::string_view text, std::string_view key, char separator) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return std::nullopt; // an unterminated line may have been cut
        const std::string_view line = text.substr(start, end - start);
        // The separator must follow the key directly, so a key that is only the beginning of a
        // longer one does not match. The size test comes first to keep the index inside the line.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == separator)
            return line.substr(key.size() + 1);
        start = end + 1;
    }
    return std::nullopt;
}

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> KernelText::read(const std::string& path, std::size_t cap) {
    // One byte beyond the cap tells a file of exactly `cap` bytes from a longer one. The buffer is not
    // cleared first: only the bytes read are kept.
    ssize_t n = -1;
    std::string buffer;
    buffer.resize_and_overwrite(cap + 1, [&](char* data, std::size_t size) {
        n = native::readFileAt(AT_FDCWD, path.c_str(), data, size);
        // The callback can return only a length, so a failure becomes length 0 here and is told
        // apart afterwards by the negative count.
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    });
    // A file that is read but empty passes this test and gives an empty string, not an absent
    // value.
    if (n < 0 || static_cast<std::size_t>(n) > cap) return std::nullopt;
    return buffer;
}

std::optional<std::uint64_t> KernelText::unsignedValue(std::string_view text) {
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // The largest 64-bit value has 20 digits. Longer text is refused even when its extra digits
    // are leading zeros.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap unnoticed. Example:
        // after 1844674407370955161 a digit 5 gives exactly the maximum and passes, while a digit
        // 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint64_t> KernelText::keyedValue(std::string_view text, std::string_view key) {
    const auto rest = lineAfter(text, key, ' ');
    if (!rest) return std::nullopt;
    // Leading blanks have to go here, because unsignedValue strips only the end and refuses a
    // blank in front.
    return unsignedValue(trimmedBlanks(*rest));
}

std::optional<std::uint64_t> KernelText::kibibyteBytes(std::string_view text, std::string_view key) {
    const auto rest = lineAfter(text, key, ':');
    if (!rest) return std::nullopt;
    // Example: the rest "   16384 kB" is trimmed to "16384 kB", loses its unit, and gives 16384 *
    // 1024 = 16777216 bytes.
    std::string_view value = trimmedBlanks(*rest);
    if (!value.ends_with(" kB")) return std::nullopt;
    value.remove_suffix(3);
    const auto kib = unsignedValue(trimmedBlanks(value));
    if (!kib || *kib > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    return *kib * 1024;
}

} // namespace pv
