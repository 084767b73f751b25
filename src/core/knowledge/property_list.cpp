#include "knowledge/property_list.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace pv {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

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
        return PropertyList(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList(value);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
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
            plist_dict_next_item(node, it, &key, &value);
            if (value == nullptr) {
                std::free(key);
                break;
            }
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
        std::free(it);
        if (!ok) return std::nullopt;
        return PropertyList(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<PropertyList> PropertyList::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                      &raw);
    const PlistPtr root(raw);
    if (!root) return std::nullopt;
    return convert(root.get(), 0);
}

} // namespace pv
