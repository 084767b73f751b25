#pragma once

#include "audits/app_access_audit.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// A user launch agent's property list the user reviewed for moving to the Trash: a regular file of the
// user's own directly inside <home>/Library/LaunchAgents, with the identity it had when reviewed.
struct LaunchFileTrashCandidate {
    StartupAuditItem item;
    std::int32_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    // Throws ReviewedAccessActionError: unsupportedFile for any other file, fileChanged when the folder is
    // not a real folder or the file is not a regular file owned by the effective user.
    LaunchFileTrashCandidate(StartupAuditItem item, std::string_view home);

    const std::string& id() const { return item.id; }

    // Re-checks the file's identity (device, inode, size, modification time) and moves it. Throws
    // fileChanged when anything differs (the file stays where it is), trashFailed when the Trash refused it.
    // Returns the new location.
    std::string moveToTrash(Trash& trash) const;
};

// One application's decision in one privacy area the user reviewed for a reset.
struct PermissionResetCandidate {
    std::string appPath;
    std::string appName;
    std::string bundleID;
    std::string area;
    std::string service; // the system's privacy service name for the area

    std::string id() const { return appPath + "|" + area; }

    // A candidate only when the app has a bundle identifier of at most 255 ASCII letters, digits, "." and
    // "-" holding a ".", and the area has a service.
    static std::optional<PermissionResetCandidate> make(const AppAccessAuditItem& app, std::string_view area);

    friend bool operator==(const PermissionResetCandidate&, const PermissionResetCandidate&) = default;
};

// Resets one privacy decision with the system's privacy tool ("reset", service, bundle identifier), run
// directly with its outputs discarded. Linux has no such tool, so a reset there fails to start. Resets run
// one at a time; thread-safe.
class PermissionDecisionResetter {
public:
    static constexpr std::string_view defaultTool = "/usr/bin/tccutil";
    static constexpr std::size_t maximumInfoBytes = 1'048'576;

    // The areas a decision can be reset in and their services.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> services{{
        {"Full Disk Access", "SystemPolicyAllFiles"},
        {"Accessibility", "Accessibility"},
        {"Input Monitoring", "ListenEvent"},
        {"Screen Recording", "ScreenCapture"},
        {"Camera", "Camera"},
        {"Microphone", "Microphone"},
        {"Automation", "AppleEvents"},
        {"Contacts", "AddressBook"},
        {"Photos", "Photos"},
        {"Calendars", "Calendar"},
        {"Reminders", "Reminders"},
        {"Bluetooth", "BluetoothAlways"},
    }};
    static std::optional<std::string_view> service(std::string_view area);

    explicit PermissionDecisionResetter(std::string tool = std::string(defaultTool));

    // Throws ReviewedAccessActionError (unsupportedPermission, appChanged when the bundle's identifier is
    // no longer the candidate's, resetFailed on a non-zero exit) or std::system_error naming the tool and
    // why it could not be started.
    void reset(const PermissionResetCandidate& candidate);

    // "CFBundleIdentifier" of <appPath>/Contents/Info.plist, read when it is a regular file (not a link) of
    // 1 byte to 1 MiB; nothing on any failure.
    static std::optional<std::string> currentBundleID(std::string_view appPath);

private:
    std::string tool_;
    std::mutex mutex_;
};

} // namespace pv
