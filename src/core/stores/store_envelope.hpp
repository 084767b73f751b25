#pragma once

#include "common/json.hpp"
#include "stores/history_store_error.hpp"
#include "stores/store_file.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The form every store file shares: one object holding "version" (1) and the store's content key, both
// required. Written compact with sorted keys and "/" escaped as "\/", so the content key comes first.
struct StoreEnvelope {
    static constexpr std::int64_t version = 1;

    // The decoded content, or nothing when the file is missing, empty, oversized, unreadable, not valid
    // JSON, lacks a key, holds a value of the wrong form or another version. Never throws, never writes.
    template <class T>
    static std::optional<T> read(const std::filesystem::path& location, std::uint64_t maximumBytes,
                                 std::string_view contentKey) {
        const auto bytes = StoreFile::read(location, maximumBytes);
        if (!bytes) return std::nullopt;
        return decode<T>(*bytes, contentKey);
    }

    // The content of a file's bytes, or nothing when they are not a valid envelope holding a T.
    template <class T> static std::optional<T> decode(const std::string& bytes, std::string_view contentKey) {
        try {
            const Json document = json::parse(bytes);
            json::expectObject(document);
            const auto found = json::require<std::int64_t>(document, "version");
            T content = json::require<T>(document, contentKey);
            if (found != version) return std::nullopt;
            return content;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Encodes and writes atomically; a file in the way that does not read as a T is kept aside first
    // (StoreFile::keepUnreadable), so a save never destroys history that one damaged byte hid. Throws
    // JsonEncodeError (nothing written), HistoryStoreError::tooLarge when the bytes exceed the maximum
    // (exactly the maximum is written), or the writer's error.
    template <class T>
    static void write(Json content, std::string_view contentKey, std::uint64_t maximumBytes,
                      const std::filesystem::path& location) {
        Json document = Json::object();
        document[std::string(contentKey)] = std::move(content);
        document["version"] = version;
        const std::string bytes = json::write(document, json::Slash::escaped);
        if (bytes.size() > maximumBytes) throw HistoryStoreError(HistoryStoreError::Code::tooLarge);
        StoreFile::keepUnreadable(location, maximumBytes, [contentKey](const std::string& existing) {
            return decode<T>(existing, contentKey).has_value();
        });
        StoreFile::write(bytes, location);
    }
};

} // namespace pv
