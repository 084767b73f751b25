#pragma once

#include "common/json.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The user's settings: one JSON object in $XDG_CONFIG_HOME/PulseVorix/defaults.json, read once and written
// through on every change (atomically, folder 0700, file 0600). Values keep their JSON type, so an integer
// stays an integer and a Boolean a Boolean; keys this build does not know are kept as they were read.
// A value that is itself a JSON document is stored as a string holding it, so a broken document can never
// break the file. Thread-safe.
class UserDefaults {
public:
    static constexpr std::string_view fileName = "defaults.json";
    static constexpr std::uint64_t maximumBytes = 1'048'576;

    // <config home>/PulseVorix/defaults.json, where the config home is $XDG_CONFIG_HOME when it is an
    // absolute path, else ~/.config.
    static std::filesystem::path defaultLocation();

    // Reads the file at `location`. A missing file holds no values; an unreadable or malformed one holds
    // none either and is kept aside as "<name>.unreadable" by the first write, never silently lost.
    explicit UserDefaults(std::filesystem::path location);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& location() const { return location_; }

    // The stored value when present and of that type (a whole number reads as a double too); else nothing.
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    // An object whose every value is a string; one value of another type makes the whole value unreadable.
    std::optional<std::map<std::string, std::string>> stringMap(std::string_view key) const;

    // Stores the value and writes the file. Returns false when the file could not be written: the value
    // still holds for this run. A non-finite double is refused (JSON has no form for it) and changes nothing.
    bool set(std::string_view key, bool value);
    bool set(std::string_view key, std::int64_t value);
    bool set(std::string_view key, double value);
    bool set(std::string_view key, std::string_view value);
    bool set(std::string_view key, const char* value) { return set(key, std::string_view(value)); }
    bool set(std::string_view key, const std::map<std::string, std::string>& value);
    bool remove(std::string_view key);

    // Runs `change` (one set() or remove() of `key` on this object). When it could not be written, `key` gets
    // back what it held before, so this object holds no value of that key the file does not: for a setting a
    // window shows as stored, which must then show the stored one. The result is `change`'s.
    bool changeOrUndo(std::string_view key, const std::function<bool()>& change);

private:
    bool store(std::string_view key, Json value);
    bool writeLocked();
    std::optional<Json> valueLocked(std::string_view key) const;

    std::filesystem::path location_;
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    bool keepUnreadable_ = false;
};

} // namespace pv
