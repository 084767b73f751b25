/*
 * Guards two actions a user has reviewed: moving a launch file to the Trash and forgetting an
 * app's stored privacy decision. Both work in two steps. A candidate is built first, which refuses
 * what falls outside narrow rules and records what was reviewed; later the action compares that
 * record with the present state and throws ReviewedAccessActionError on a mismatch, before it
 * changes anything. Reading the stored decisions and resetting one share a mutex, so within one
 * PermissionDecisionResetter they never overlap.
 */
#include "audits/reviewed_access_actions.hpp"

#include "audits/app_access_areas.hpp"
#include "audits/app_access_texts.hpp"
#include "common/regular_file.hpp"
#include "platform/desktop_entry.hpp"

#include <algorithm>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace pv {

using Code = ReviewedAccessActionError::Code;

// Keep each text a string literal: what() hands out its data() as a C string after the view itself
// is gone.
std::string_view ReviewedAccessActionError::message(Code code) {
    switch (code) {
    case Code::unsupportedFile:
        return "Only a single file in your own autostart or systemd user folder can be moved to Trash here.";
    case Code::fileChanged:
        return "The launch file changed or is no longer an owned regular file. Refresh and review it again.";
    case Code::trashFailed:
        return "The launch file could not be moved to Trash.";
    case Code::unsupportedPermission:
        return "This permission category cannot be reset here. Use Settings.";
    case Code::appChanged:
        return "The app's desktop entry changed since the audit. Refresh and review it again.";
    case Code::resetFailed:
        return "Linux did not reset this app's permission decision. Check the exact entry in Settings.";
    }
    return {};
}

const char* ReviewedAccessActionError::what() const noexcept {
    return message(code_).data(); // each message is a literal, so it ends in a zero
}

namespace {

// The status of a launch file: an owned regular file, not a link.
struct stat ownedRegularFile(const std::string& path) {
    struct stat status {};
    // lstat does not follow a link, so a link fails the regular-file test even when it leads to
    // one. A missing file and one with another owner end in the same error.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())
        throw ReviewedAccessActionError(Code::fileChanged);
    return status;
}

} // namespace

// Decides by the text of the path first and reads the disk only for a path in one of the two
// folders. The identity stored at the end is what moveToTrash compares with.
LaunchFileTrashCandidate::LaunchFileTrashCandidate(StartupAuditItem reviewed, std::string_view configHome)
    : item(std::move(reviewed)) {
    const std::string& source = item.source;
    const auto slash = source.rfind('/');
    if (slash == std::string::npos) throw ReviewedAccessActionError(Code::unsupportedFile);
    const std::string_view folder = std::string_view(source).substr(0, slash);
    const std::string_view name = std::string_view(source).substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot does not start an extension: a file named just ".desktop" has none and is
    // refused.
    const std::string_view extension = dot != std::string_view::npos && dot > 0 ? name.substr(dot + 1) : "";
    const std::string autostart = std::string(configHome) + "/autostart";
    const std::string units = std::string(configHome) + "/systemd/user";
    // The folder must match exactly, so with a config home of /home/u/.config the file
    // /home/u/.config/autostart/sub/a.desktop is refused: its folder ends in "/sub".
    const bool entry = folder == autostart && extension == "desktop";
    const bool unit = folder == units && (extension == "service" || extension == "timer");
    if (!entry && !unit) throw ReviewedAccessActionError(Code::unsupportedFile);

    // The folder itself must not be a link either, or the file would really lie somewhere else
    // than its path says.
    struct stat folderStatus {};
    if (lstat(std::string(folder).c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw ReviewedAccessActionError(Code::fileChanged);
    const struct stat status = ownedRegularFile(source);
    // The field is narrower than st_dev, so moveToTrash has to apply the same cast before it
    // compares.
    device = static_cast<std::int32_t>(status.st_dev);
    inode = status.st_ino;
    size = status.st_size;
    modifiedSeconds = status.st_mtim.tv_sec;
    modifiedNanoseconds = status.st_mtim.tv_nsec;
}

std::string LaunchFileTrashCandidate::moveToTrash(Trash& trash) const {
    const struct stat status = ownedRegularFile(item.source);
    // Device and inode tell a replaced file from the reviewed one; size and modification time
    // reveal an edit in place, which keeps the inode.
    if (static_cast<std::int32_t>(status.st_dev) != device || status.st_ino != inode || status.st_size != size ||
        status.st_mtim.tv_sec != modifiedSeconds || status.st_mtim.tv_nsec != modifiedNanoseconds)
        throw ReviewedAccessActionError(Code::fileChanged);
    auto moved = trash.moveToTrash(item.source);
    if (!moved) throw ReviewedAccessActionError(Code::trashFailed);
    return std::move(*moved);
}

std::optional<PermissionResetCandidate> PermissionResetCandidate::make(const AppAccessAuditItem& app,
                                                                       std::string_view area) {
    if (!app.bundleID) return std::nullopt;
    const auto stored = PermissionDecisionResetter::storedArea(area);
    if (!stored) return std::nullopt;
    const std::string& id = *app.bundleID;
    // "org.example.App" passes; "editor" fails for want of a dot, and "org.example.my_app" fails
    // on the underscore.
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    };
    // Every allowed character is one byte, so the byte count is the character count.
    if (id.size() > 255 || id.find('.') == std::string::npos || !std::all_of(id.begin(), id.end(), allowed))
        return std::nullopt;
    // The table and entry are copied into the candidate so that reset can check they still belong
    // to the area.
    return PermissionResetCandidate{app.path, app.name, id, std::string(area), std::string(stored->table),
                                    std::string(stored->entry)};
}

std::vector<PermissionDecisionResetter::StoredArea> PermissionDecisionResetter::storedAreas() {
    std::vector<StoredArea> out;
    // The same source test stands in storedArea; the two must agree, or an area could be listed
    // here and then refused by reset.
    for (const auto& area : AppAccessArea::all())
        if (area.source == AppAccessArea::Source::permissionStore) out.push_back({area.raw, area.table, area.entry});
    return out;
}

std::optional<PermissionDecisionResetter::StoredArea> PermissionDecisionResetter::storedArea(std::string_view area) {
    const AppAccessArea* found = AppAccessArea::find(area);
    if (found == nullptr || found->source != AppAccessArea::Source::permissionStore) return std::nullopt;
    return StoredArea{found->raw, found->table, found->entry};
}

PermissionDecisionResetter::PermissionDecisionResetter(std::shared_ptr<PermissionStore> store)
    : store_(std::move(store)) {}

std::optional<std::string> PermissionDecisionResetter::currentBundleID(std::string_view appPath) {
    // Checked before the file is opened, so a relative path is never looked up against the working
    // folder.
    if (!appPath.starts_with('/') || !appPath.ends_with(".desktop")) return std::nullopt;
    // Links are followed here, unlike for launch files above, because an applications folder may
    // hold a link to the real entry.
    const auto entry = DesktopEntry::read(std::string(appPath), RegularFile::Link::follow);
    if (!entry) return std::nullopt;
    return AppAccessAuditReader::appIdentifier(*entry, appPath);
}

// The result is all or nothing: one failed lookup discards the areas already read, so a caller
// never takes a partial reading for a full one.
Expected<PermissionDecisionResetter::Decisions, std::string>
PermissionDecisionResetter::storedDecisions(std::chrono::milliseconds deadline) {
    const std::lock_guard lock(mutex_);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + deadline;
    Decisions decisions;
    for (const auto& stored : storedAreas()) {
        // Each lookup gets only what the earlier ones left: of 5000 ms, a first lookup of 1800 ms
        // leaves 3200 ms for the rest. The cast rounds down, so less than one millisecond left
        // counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left <= std::chrono::milliseconds(0)) return Unexpected(std::string(app_access_texts::storeTooSlow));
        auto entry = store_->lookup(stored.table, stored.entry, left);
        if (!entry) return Unexpected(std::move(entry.error()));
        // A lookup answers for one area with values by app; this turns it round, so that an app's
        // areas end up together under its identifier.
        for (auto& [app, values] : *entry)
            decisions[app][std::string(stored.area)] = std::move(values);
    }
    return decisions;
}

// Both checks come before the deletion, so a refused candidate leaves the store as it was.
void PermissionDecisionResetter::reset(const PermissionResetCandidate& candidate) {
    const std::lock_guard lock(mutex_);
    const auto stored = storedArea(candidate.area);
    // The area is looked up afresh, so a candidate whose table or entry does not belong to its
    // area cannot direct the deletion elsewhere.
    if (!stored || stored->table != candidate.table || stored->entry != candidate.entry)
        throw ReviewedAccessActionError(Code::unsupportedPermission);
    const auto current = currentBundleID(candidate.appPath);
    if (!current || *current != candidate.bundleID) throw ReviewedAccessActionError(Code::appChanged);
    const auto deleted = store_->deletePermission(candidate.table, candidate.entry, candidate.bundleID);
    if (deleted) return;
    // An empty error text would give the user nothing to read, so it becomes resetFailed with its
    // fixed message.
    if (deleted.error().empty()) throw ReviewedAccessActionError(Code::resetFailed);
    throw std::runtime_error(deleted.error());
}

} // namespace pv
