/*
 * Converts property-list bytes into a value tree that owns all its data. The parse step checks the
 * size, scans the raw bytes for dictionary keys with a NUL, lets libplist build its own tree and
 * then copies that tree recursively. The scan must run before libplist is called, since afterwards
 * it would be too late to prevent the assertion. A node that cannot be converted fails the whole
 * list, so a caller never gets a tree with silent gaps.
 */
#include "knowledge/property_list.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <string_view>
#include <memory>

namespace pv {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// Copies a node and everything below it. The root has depth 0, so a value at depth 128 is still
// accepted and one at depth 129 is refused; that refusal passes up through every enclosing array
// and dictionary.
std::optional<PropertyList> convert(plist_t node, int depth) {
    if (node == nullptr || depth > PropertyList::maxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList(value != 0);
    }
    case PLIST_UINT: {
        // The parser keeps every integer as 64 bits; negative numbers arrive in two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast keeps the bit pattern, so 0xFFFFFFFFFFFFFFFF becomes -1.
        return PropertyList(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList(value);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        // The pointer belongs to the node, so the text is copied out; using the length keeps a NUL
        // inside the text from cutting it short.
        const char* text = plist_get_string_ptr(node, &length);
        if (text == nullptr) return PropertyList(std::string());
        return PropertyList(std::string(text, static_cast<std::size_t>(length)));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        PropertyList::Data data;
        if (bytes != nullptr) data.bytes.assign(bytes, bytes + length);
        return PropertyList(std::move(data));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0, micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // Both libplist and the reference date count from the start of 2001, so no shift is
        // needed: 10 seconds and 500,000 microseconds give 10.5.
        return PropertyList(Date::fromReference(seconds + micros / 1e6));
    }
    case PLIST_UID: {
        std::uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PropertyList(PropertyList::Uid{value});
    }
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const std::uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto element = convert(plist_array_get_item(node, i), depth + 1);
            if (!element) return std::nullopt;
            array.push_back(std::move(*element));
        }
        return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
        PropertyList::Dictionary dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (it == nullptr) return PropertyList(std::move(dictionary));
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // Each call hands over a newly allocated key, which must be freed on every way out of
            // the loop; the value still belongs to the dictionary node and must not be freed here.
            plist_dict_next_item(node, it, &key, &value);
            if (value == nullptr) {
                std::free(key);
                break;
            }
            // A missing key counts as a failed conversion, which keeps a null pointer out of the
            // string constructor below.
            auto converted = key != nullptr ? convert(value, depth + 1) : std::nullopt;
            if (!converted) {
                std::free(key);
                ok = false;
                break;
            }
            // A key given twice keeps its last value.
            dictionary.insert_or_assign(std::string(key), std::move(*converted));
            std::free(key);
        }
        // The loop leaves by break, not return, so that the iterator is freed after a failure too.
        std::free(it);
        if (!ok) return std::nullopt;
        return PropertyList(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

// libplist asserts (and so ends the whole program) when it hands out a dictionary key that holds a NUL
// character, which a crafted binary list can carry. Such a list is refused before libplist sees it: this
// walks the binary format's object table and looks at every string a dictionary uses as a key. Anything
// malformed is left to libplist, which refuses it on its own.
class BinaryKeyScan {
public:
    explicit BinaryKeyScan(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Reads the field sizes, object count and offset table position from the trailer, then follows
    // the key references of each dictionary, marked by a high nibble of 0xD. False also covers
    // bytes that are not a binary list or whose layout does not add up.
    bool hasKeyWithNUL() const {
        static constexpr std::string_view magic = "bplist00";
        // The size test comes first: it keeps the trailer subtraction below from wrapping and the
        // fixed trailer reads in range.
        if (bytes_.size() < magic.size() + trailerSize ||
            std::string_view(reinterpret_cast<const char*>(bytes_.data()), magic.size()) != magic)
            return false;
        const std::size_t trailer = bytes_.size() - trailerSize;
        const std::size_t offsetSize = bytes_[trailer + 6], refSize = bytes_[trailer + 7];
        const auto objects = number(trailer + 8, 8), table = number(trailer + 24, 8);
        if (!objects || !table || offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8) return false;
        // Dividing the space avoids overflow in a product of count and size. With the trailer at
        // 100, the table at 90 and 2-byte offsets, 5 objects fit and a count of 6 is refused.
        if (*objects > bytes_.size() || *table > trailer || (trailer - *table) / offsetSize < *objects) return false;
        for (std::uint64_t i = 0; i < *objects; ++i) {
            const auto offset = number(*table + i * offsetSize, offsetSize);
            if (!offset || *offset >= trailer || (bytes_[*offset] >> 4) != 0xD) continue;
            std::size_t at = *offset;
            const auto count = length(at);
            if (!count || *count > bytes_.size()) continue;
            // A dictionary stores all its key references before its value references, so the first
            // `count` references are exactly the keys.
            for (std::uint64_t k = 0; k < *count; ++k) {
                const auto ref = number(at + k * refSize, refSize);
                if (!ref || *ref >= *objects) break;
                const auto keyOffset = number(*table + *ref * offsetSize, offsetSize);
                if (keyOffset && *keyOffset < trailer && stringHasNUL(*keyOffset)) return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t trailerSize = 32;

    // A big-endian unsigned number of `size` bytes at `at`, if it lies within the list.
    std::optional<std::uint64_t> number(std::uint64_t at, std::size_t size) const {
        // Comparing by subtraction, after checking `at`, avoids the overflow that `at + size`
        // could have with a huge offset from the file.
        if (at > bytes_.size() || bytes_.size() - at < size) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes_[at + i];
        return value;
    }

    // The element count of the object whose marker is at `at`; moves `at` to the object's first element.
    std::optional<std::uint64_t> length(std::size_t& at) const {
        // A low nibble below 15 is the count itself, so 0xD3 means 3 entries. With 15 an integer
        // object follows: 0xDF 0x10 0x14 gives a 1-byte count of 20, and `at` ends up 3 bytes past
        // the marker.
        const std::uint8_t low = bytes_[at] & 0x0F;
        ++at;
        if (low != 0x0F) return low;
        if (at >= bytes_.size() || (bytes_[at] >> 4) != 0x1) return std::nullopt;
        const std::size_t size = std::size_t{1} << (bytes_[at] & 0x03);
        const auto value = number(at + 1, size);
        at += 1 + size;
        return value;
    }

    bool stringHasNUL(std::size_t at) const {
        const std::uint8_t kind = bytes_[at] >> 4;
        if (kind != 0x5 && kind != 0x6 && kind != 0x7) return false;
        const auto count = length(at);
        if (!count) return false;
        // The count is in characters, and kind 0x6 uses two bytes for each. Only a unit that is
        // zero throughout is a NUL: 00 41 is the letter A, 00 00 is a match.
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        if (at > bytes_.size() || *count > (bytes_.size() - at) / unit) return false;
        for (std::uint64_t i = 0; i < *count; ++i) {
            bool zero = true;
            for (std::uint64_t b = 0; b < unit; ++b) zero = zero && bytes_[at + i * unit + b] == 0;
            if (zero) return true;
        }
        return false;
    }

    // Borrowed, not copied: the caller's bytes must outlive the scan.
    std::span<const std::uint8_t> bytes_;
};

} // namespace

std::optional<PropertyList> PropertyList::parse(std::span<const std::uint8_t> bytes) {
    // libplist takes a 32-bit length, so a larger input would be cut short by the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (BinaryKeyScan(bytes).hasKeyWithNUL()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                      &raw);
    // Taking ownership at once frees the libplist tree on every return; the converted value keeps
    // no pointer into it.
    const PlistPtr root(raw);
    if (!root) return std::nullopt;
    return convert(root.get(), 0);
}

} // namespace pv
