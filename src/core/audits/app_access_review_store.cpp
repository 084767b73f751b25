/*
 * Keeps the user's review notes in one JSON file, with at most one note for each pair of
 * application path and area. The first access reads and filters the file into a cache, and later
 * reads are answered from it. A change copies the cached list, edits the copy and hands it to
 * save, which writes the file and then replaces the cache. load, record and remove enter the gate
 * first; loaded and save do not, so their callers must hold it.
 */
#include "audits/app_access_review_store.hpp"

#include "stores/store_envelope.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace pv {

using Note = AppAccessReviewNote;

Json AppAccessReviewNote::toJson() const {
    Json object = Json::object();
    json::put(object, "appPath", appPath);
    json::putOptional(object, "bundleID", bundleID);
    json::put(object, "area", area);
    json::put(object, "status", status);
    json::put(object, "checkedAt", checkedAt);
    return object;
}

AppAccessReviewNote AppAccessReviewNote::fromJson(const Json& object) {
    Note note;
    note.appPath = json::require<std::string>(object, "appPath");
    note.bundleID = json::optional<std::string>(object, "bundleID");
    note.area = json::require<std::string>(object, "area");
    note.status = json::require<AppAccessReviewStatus>(object, "status");
    note.checkedAt = json::require<Date>(object, "checkedAt");
    return note;
}

std::filesystem::path AppAccessReviewStore::defaultLocation() {
    return StoreFile::defaultLocation(fileName);
}

AppAccessReviewStore::AppAccessReviewStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

bool AppAccessReviewStore::isAllowedArea(std::string_view area) {
    return area == loginItemsArea || std::find(privacyAreas.begin(), privacyAreas.end(), area) != privacyAreas.end();
}

// Judges the text alone and does not look for the file: "/usr/share/applications/a.desktop"
// passes, "a.desktop" does not. The time must be finite because JSON has no number for infinity or
// NaN.
bool AppAccessReviewStore::isValid(const Note& note) {
    // An app is its desktop entry here; a bundle path of a note written elsewhere stays valid as well.
    const bool app = note.appPath.ends_with(".desktop") || note.appPath.ends_with(".app");
    return isAllowedArea(note.area) && note.appPath.starts_with('/') && app &&
           note.appPath.find("/../") == std::string::npos && std::isfinite(note.checkedAt.secondsSinceReference);
}

// The last note of a pair wins, yet survivors keep their order: A, B and a newer A give B, then
// the newer A. The identifier is not part of the pair.
std::vector<Note> AppAccessReviewStore::valid(const std::vector<Note>& notes) {
    // Walking from the end, the first note met for a pair is the one kept.
    std::set<std::pair<std::string_view, std::string_view>> seen;
    std::vector<bool> keep(notes.size(), false);
    for (std::size_t i = notes.size(); i-- > 0;) {
        const Note& note = notes[i];
        // Invalid notes are skipped before their pair is marked as seen, so a broken later note
        // cannot displace a good earlier one.
        if (!isValid(note)) continue;
        keep[i] = seen.emplace(note.appPath, note.area).second;
    }
    std::vector<Note> out;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (keep[i]) out.push_back(notes[i]);
    return out;
}

// A failed read is cached as an empty list, so it is not tried again and later changes to the file
// by others go unnoticed.
std::vector<Note>& AppAccessReviewStore::loaded() {
    if (!cached_) {
        auto stored = StoreEnvelope::read<std::vector<Note>>(fileURL_, maximumBytes, contentKey);
        cached_ = stored ? valid(*stored) : std::vector<Note>{};
    }
    return *cached_;
}

std::vector<Note> AppAccessReviewStore::load() {
    const auto pass = gate_.enter();
    return loaded();
}

void AppAccessReviewStore::save(const std::vector<Note>& notes) {
    std::vector<Note> kept = valid(notes);
    // Both limits are checked before the file is touched. This one counts the notes left after
    // filtering, so duplicates do not use it up.
    if (kept.size() > maximumNotes) throw StoreError(StoreError::Code::tooLarge);
    Json document = Json::object();
    document[std::string(contentKey)] = json::encode(kept);
    document["version"] = StoreEnvelope::version;
    const std::string bytes = json::write(document, json::Slash::escaped);
    if (bytes.size() > maximumBytes) throw StoreError(StoreError::Code::tooLarge);
    // Must come before the write, which replaces the existing content; the function passed in
    // tells whether that content still decodes as notes.
    StoreFile::keepUnreadable(fileURL_, maximumBytes, [](const std::string& existing) {
        return StoreEnvelope::decode<std::vector<Note>>(existing, contentKey).has_value();
    });
    StoreFile::write(bytes, fileURL_);
    // Done last, so a write that throws leaves the cache with the previous list.
    cached_ = std::move(kept);
}

std::vector<Note> AppAccessReviewStore::record(const std::string& appPath, const std::optional<std::string>& bundleID,
                                               const std::string& area, AppAccessReviewStatus status, Date at) {
    const Note note{appPath, bundleID, area, status, at};
    // Checked here because save would drop an invalid note without an error.
    if (!isValid(note)) throw StoreError(StoreError::Code::invalidNote);
    const auto pass = gate_.enter();
    std::vector<Note> notes = loaded();
    // Matches without the identifier, so a note for the same path and area is replaced even if its
    // identifier differs.
    std::erase_if(notes, [&](const Note& n) { return n.appPath == appPath && n.area == area; });
    notes.push_back(note);
    save(notes);
    return *cached_;
}

// Removing a note that is not there is no error; the unchanged list is still written.
std::vector<Note> AppAccessReviewStore::remove(const std::string& appPath, const std::string& area) {
    const auto pass = gate_.enter();
    std::vector<Note> notes = loaded();
    std::erase_if(notes, [&](const Note& n) { return n.appPath == appPath && n.area == area; });
    save(notes);
    return *cached_;
}

} // namespace pv
