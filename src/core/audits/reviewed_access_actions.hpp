#pragma once

#include "audits/app_access_audit.hpp"
#include "audits/permission_store.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include "common/expected.hpp"
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// Why a reviewed action was refused or failed. what() is the text the user reads.
class ReviewedAccessActionError : public std::exception {
public:
    enum class Code { unsupportedFile, fileChanged, trashFailed, unsupportedPermission, appChanged, resetFailed };

    explicit ReviewedAccessActionError(Code code) : code_(code) {}
    Code code() const { return code_; }
    const char* what() const noexcept override;
    static std::string_view message(Code code);

private:
    Code code_;
};

// Moves one file to the user's Trash. The desktop provides it; the core only asks.
class Trash {
public:
    virtual ~Trash() = default;
    // The file's new location in the Trash, or nothing when it was not moved.
    virtual std::optional<std::string> moveToTrash(const std::string& path) = 0;
};

// A launch file of the user's own the user reviewed for moving to the Trash: a regular file of the user's
// directly inside <config home>/autostart (an entry ending in ".desktop") or <config home>/systemd/user (a
// unit ending in ".service" or ".timer"), with the identity it had when reviewed.
struct LaunchFileTrashCandidate {
    StartupAuditItem item;
    std::int32_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    // Throws ReviewedAccessActionError: unsupportedFile for any other file, fileChanged when the folder is
    // not a real folder or the file is not a regular file owned by the effective user.
    LaunchFileTrashCandidate(StartupAuditItem item, std::string_view configHome);

    const std::string& id() const { return item.id; }

    // Re-checks the file's identity (device, inode, size, modification time) and moves it. Throws
    // fileChanged when anything differs (the file stays where it is), trashFailed when the Trash refused it.
    // Returns the new location.
    std::string moveToTrash(Trash& trash) const;
};

// One application's stored decision in one privacy area the user reviewed for a reset.
struct PermissionResetCandidate {
    std::string appPath;
    std::string appName;
    std::string bundleID;
    std::string area;
    std::string table; // the permission store's table and entry for the area
    std::string entry;

    std::string id() const { return appPath + "|" + area; }

    // A candidate only when the app has an identifier of at most 255 ASCII letters, digits, "." and "-"
    // holding a ".", and the area has an entry in the permission store.
    static std::optional<PermissionResetCandidate> make(const AppAccessAuditItem& app, std::string_view area);

    friend bool operator==(const PermissionResetCandidate&, const PermissionResetCandidate&) = default;
};

// Reads and forgets apps' decisions in the desktop's permission store. Resets run one at a time;
// thread-safe.
class PermissionDecisionResetter {
public:
    // The areas whose decisions the store keeps, and where (the permission-store areas of AppAccessArea).
    struct StoredArea {
        std::string_view area;
        std::string_view table;
        std::string_view entry;
    };
    static std::vector<StoredArea> storedAreas();
    static std::optional<StoredArea> storedArea(std::string_view area);

    // One reading of every stored area waits this long at most, all lookups together: a store that answers
    // slowly never holds the page longer.
    static constexpr std::chrono::milliseconds readingDeadline{5000};

    // App identifier -> area -> the values the store holds.
    using Decisions = std::map<std::string, std::map<std::string, std::vector<std::string>, std::less<>>, std::less<>>;

    explicit PermissionDecisionResetter(std::shared_ptr<PermissionStore> store);

    // Every app's stored decisions in the areas above, all read within `deadline`; the store's failure text
    // when it cannot be read, or that it did not answer in time.
    Expected<Decisions, std::string> storedDecisions(std::chrono::milliseconds deadline = readingDeadline);

    // Throws ReviewedAccessActionError (unsupportedPermission, appChanged when the app's identifier is no
    // longer the candidate's, resetFailed when the store failed without saying why) or std::runtime_error
    // holding the store's own error text.
    void reset(const PermissionResetCandidate& candidate);

    // The identifier of the app whose desktop entry is at `appPath` (absolute, ending in ".desktop", a
    // regular file or a link to one, as the applications folders hold them): its Flatpak app id, else its
    // desktop id. Nothing on any failure.
    static std::optional<std::string> currentBundleID(std::string_view appPath);

private:
    std::shared_ptr<PermissionStore> store_;
    std::mutex mutex_;
};

} // namespace pv
