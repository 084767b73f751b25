#pragma once

#include "common/date.hpp"
#include "common/json.hpp"
#include "stores/store_file.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What the user saw for one application in one privacy area of the system's settings.
enum class AppAccessReviewStatus { shownAllowed, shownOff, notListed };

template <> struct JsonEnumTable<AppAccessReviewStatus> {
    static constexpr std::array<std::pair<AppAccessReviewStatus, std::string_view>, 3> entries{{
        {AppAccessReviewStatus::shownAllowed, "shownAllowed"},
        {AppAccessReviewStatus::shownOff, "shownOff"},
        {AppAccessReviewStatus::notListed, "notListed"},
    }};
};

// The user's dated statement of what the settings showed for one application and area. Never a live grant.
struct AppAccessReviewNote {
    std::string appPath;                 // the app's desktop entry: "/" ... ".desktop" (or a bundle's ".app"), no "/../"
    std::optional<std::string> bundleID; // the identifier known when the note was made
    std::string area;                    // one of the allowed areas
    AppAccessReviewStatus status = AppAccessReviewStatus::notListed;
    Date checkedAt;                      // when the user looked

    Json toJson() const;
    static AppAccessReviewNote fromJson(const Json& object);

    friend bool operator==(const AppAccessReviewNote&, const AppAccessReviewNote&) = default;
};

// The review notes in "app-access-review-v1.json": {"notes": [...], "version": 1}. Reads leniently, once per
// store; writes strictly and atomically (folder 0700, file 0600). A file that does not read is kept aside as
// "<name>.unreadable" before the next save replaces it, so notes a damaged byte hid are not lost.
// Thread-safe: loads, records and removes run one at a time in arrival order, each record or remove one
// load, change and save.
class AppAccessReviewStore {
public:
    static constexpr std::string_view fileName = "app-access-review-v1.json";
    static constexpr std::string_view contentKey = "notes";
    static constexpr std::uint64_t maximumBytes = 524'288;
    static constexpr std::size_t maximumNotes = 2048;

    // The areas a note may name. The first fourteen are the names notes have always held (a note of an area
    // Linux keeps no record of stays readable); the rest are areas only Linux records.
    static constexpr std::array<std::string_view, 19> privacyAreas{
        "Full Disk Access", "Accessibility", "Input Monitoring", "Screen Recording", "Camera",
        "Microphone",       "Automation",    "Location",         "Contacts",         "Photos",
        "Calendars",        "Reminders",     "Files and Folders", "Bluetooth",       "Background",
        "Notifications",    "Devices",       "Sockets",          "Network"};
    static constexpr std::string_view loginItemsArea = "Login Items";

    // A refused record or save. No user-facing text: the page words a failed save itself.
    class StoreError : public std::exception {
    public:
        enum class Code { invalidNote, tooLarge };
        explicit StoreError(Code code) : code_(code) {}
        Code code() const { return code_; }
        const char* what() const noexcept override { return code_ == Code::invalidNote ? "invalidNote" : "tooLarge"; }

    private:
        Code code_;
    };

    // The file in the product's data folder.
    static std::filesystem::path defaultLocation();

    explicit AppAccessReviewStore(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The notes; the file is read on the first call only. Never fails: a missing, empty, oversized,
    // unreadable, undecodable or other-version file reads as no notes.
    std::vector<AppAccessReviewNote> load();

    // Replaces the note of the same application and area (the identifier plays no part) by a new one at the
    // end, saves and returns the list. Throws StoreError (invalidNote: nothing read or written; tooLarge:
    // nothing changed) or the writer's std::system_error (file and list unchanged).
    std::vector<AppAccessReviewNote> record(const std::string& appPath, const std::optional<std::string>& bundleID,
                                            const std::string& area, AppAccessReviewStatus status, Date at);

    // Drops the note of the application and area, if any, saves (also when nothing was dropped) and returns
    // the list. Throws as record() does.
    std::vector<AppAccessReviewNote> remove(const std::string& appPath, const std::string& area);

    // A note the store keeps: an allowed area, a bundle path, a finite date.
    static bool isValid(const AppAccessReviewNote& note);
    static bool isAllowedArea(std::string_view area);
    // The valid notes of a list, one per application and area (the last one, at its own position).
    static std::vector<AppAccessReviewNote> valid(const std::vector<AppAccessReviewNote>& notes);

private:
    std::vector<AppAccessReviewNote>& loaded();
    void save(const std::vector<AppAccessReviewNote>& notes);

    std::filesystem::path fileURL_;
    std::optional<std::vector<AppAccessReviewNote>> cached_;
    SerialGate gate_;
};

} // namespace pv
