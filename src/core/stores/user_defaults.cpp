/*
 * Loads the settings object into memory once, answers typed lookups from that copy, and rewrites
 * the whole file after a change. The constructor fills `values_`; the getters go through
 * valueLocked(), and the setters through store(), which ends in writeLocked() as remove() does.
 * One mutex covers both the object and the write, so files are saved in the order the changes were
 * made. Methods ending in "Locked" expect the caller to hold it.
 */
#include "stores/user_defaults.hpp"

#include "common/user_folders.hpp"
#include "stores/store_file.hpp"

#include <cmath>
#include <system_error>

namespace pv {

namespace fs = std::filesystem;

fs::path UserDefaults::defaultLocation() {
    return StoreFile::productFolder(UserFolders::configHome()) / std::string(fileName);
}

namespace {

// The settings a file holds, or nothing when it is not one JSON object (nested no deeper than any settings
// file is).
std::optional<Json> settingsIn(const std::string& bytes) {
    try {
        // Valid JSON of another type, such as `[1]`, is refused just like text that fails to
        // parse.
        Json parsed = json::parse(bytes);
        if (parsed.is_object()) return parsed;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

UserDefaults::UserDefaults(fs::path location) : location_(std::move(location)) {
    std::error_code ec;
    // symlink_status examines a link itself, so a dangling link still counts as an existing file.
    const bool exists = fs::exists(fs::symlink_status(location_, ec));
    if (const auto bytes = StoreFile::read(location_, maximumBytes)) {
        if (auto parsed = settingsIn(*bytes)) {
            values_ = std::move(*parsed);
            return;
        }
    }
    // Reached when no settings were loaded: a missing file leaves the flag false, while one that
    // exists makes the first write try to set it aside.
    keepUnreadable_ = exists;
}

// Returns a copy, which changeOrUndo() relies on to keep the old value after it releases the lock.
std::optional<Json> UserDefaults::valueLocked(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto value = valueLocked(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto value = valueLocked(key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto raw = value->get<std::uint64_t>();
        // 9223372036854775808, one above INT64_MAX, gives nothing here instead of wrapping to a
        // negative number.
        if (raw > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto value = valueLocked(key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto value = valueLocked(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::map<std::string, std::string>> UserDefaults::stringMap(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto value = valueLocked(key);
    if (!value || !value->is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [name, entry] : value->items()) {
        if (!entry.is_string()) return std::nullopt;
        out.emplace(name, entry.get<std::string>());
    }
    return out;
}

bool UserDefaults::set(std::string_view key, bool value) {
    return store(key, Json(value));
}

bool UserDefaults::set(std::string_view key, std::int64_t value) {
    return store(key, Json(value));
}

bool UserDefaults::set(std::string_view key, double value) {
    if (!std::isfinite(value)) return false;
    return store(key, Json(value));
}

bool UserDefaults::set(std::string_view key, std::string_view value) {
    return store(key, Json(std::string(value)));
}

bool UserDefaults::set(std::string_view key, const std::map<std::string, std::string>& value) {
    // Starting from an object stores an empty map as `{}`, which stringMap() reads back as an
    // empty map rather than as nothing.
    Json object = Json::object();
    for (const auto& [name, entry] : value)
        object[name] = entry;
    return store(key, std::move(object));
}

bool UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
    return writeLocked();
}

bool UserDefaults::changeOrUndo(std::string_view key, const std::function<bool()>& change) {
    std::optional<Json> before;
    {
        // The lock ends with this block because `change` calls set() or remove(), which take the
        // same non-recursive mutex and would deadlock.
        std::lock_guard lock(mutex_);
        before = valueLocked(key);
    }
    if (change()) return true;
    std::lock_guard lock(mutex_);
    // Only memory is restored. If the key held 5 and saving 7 failed, 5 returns; a key that was
    // absent is erased again.
    if (before) values_[std::string(key)] = std::move(*before);
    else values_.erase(std::string(key));
    return false;
}

bool UserDefaults::store(std::string_view key, Json value) {
    std::lock_guard lock(mutex_);
    // Memory changes before the write, so a value whose save failed goes out with the next
    // successful write of any key.
    values_[std::string(key)] = std::move(value);
    return writeLocked();
}

bool UserDefaults::writeLocked() {
    try {
        if (keepUnreadable_) {
            // The unreadable file may still mean something to the user: it is set aside rather than replaced,
            // and while it cannot be, nothing is written over it.
            StoreFile::keepUnreadable(location_, maximumBytes,
                                      [](const std::string& bytes) { return settingsIn(bytes).has_value(); });
            // Skipped when keepUnreadable() throws, so the flag stays set and the next write tries
            // again.
            keepUnreadable_ = false;
        }
        StoreFile::write(json::write(values_, json::Slash::plain), location_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace pv
