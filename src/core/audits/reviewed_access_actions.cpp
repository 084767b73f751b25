#include "audits/reviewed_access_actions.hpp"

#include "common/regular_file.hpp"
#include "knowledge/property_list.hpp"

#include <algorithm>
#include <cerrno>
#include <span>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pv {

using Code = ReviewedAccessActionError::Code;

std::string_view ReviewedAccessActionError::message(Code code) {
    switch (code) {
    case Code::unsupportedFile:
        return "Only a single file in your own LaunchAgents folder can be moved to Trash here.";
    case Code::fileChanged:
        return "The launch file changed or is no longer an owned regular file. Refresh and review it again.";
    case Code::trashFailed:
        return "The launch file could not be moved to Trash.";
    case Code::unsupportedPermission:
        return "This permission category cannot be reset here. Use Settings.";
    case Code::appChanged:
        return "The app bundle changed since the audit. Refresh and review it again.";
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
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())
        throw ReviewedAccessActionError(Code::fileChanged);
    return status;
}

} // namespace

LaunchFileTrashCandidate::LaunchFileTrashCandidate(StartupAuditItem reviewed, std::string_view home)
    : item(std::move(reviewed)) {
    const std::string folder = std::string(home) + "/Library/LaunchAgents";
    const std::string& source = item.source;
    const auto slash = source.rfind('/');
    if (slash == std::string::npos) throw ReviewedAccessActionError(Code::unsupportedFile);
    const std::string_view name = std::string_view(source).substr(slash + 1);
    const auto dot = name.rfind('.');
    const bool plist = dot != std::string_view::npos && dot > 0 && name.substr(dot + 1) == "plist";
    if (source.substr(0, slash) != folder || name.empty() || !plist)
        throw ReviewedAccessActionError(Code::unsupportedFile);

    struct stat folderStatus {};
    if (lstat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw ReviewedAccessActionError(Code::fileChanged);
    const struct stat status = ownedRegularFile(source);
    device = static_cast<std::int32_t>(status.st_dev);
    inode = status.st_ino;
    size = status.st_size;
    modifiedSeconds = status.st_mtim.tv_sec;
    modifiedNanoseconds = status.st_mtim.tv_nsec;
}

std::string LaunchFileTrashCandidate::moveToTrash(Trash& trash) const {
    const struct stat status = ownedRegularFile(item.source);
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
    const auto service = PermissionDecisionResetter::service(area);
    if (!service) return std::nullopt;
    const std::string& id = *app.bundleID;
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    };
    // Every allowed character is one byte, so the byte count is the character count.
    if (id.size() > 255 || id.find('.') == std::string::npos || !std::all_of(id.begin(), id.end(), allowed))
        return std::nullopt;
    return PermissionResetCandidate{app.path, app.name, id, std::string(area), std::string(*service)};
}

std::optional<std::string_view> PermissionDecisionResetter::service(std::string_view area) {
    for (const auto& [a, s] : services)
        if (a == area) return s;
    return std::nullopt;
}

PermissionDecisionResetter::PermissionDecisionResetter(std::string tool) : tool_(std::move(tool)) {}

std::optional<std::string> PermissionDecisionResetter::currentBundleID(std::string_view appPath) {
    const std::string path = std::string(appPath) + "/Contents/Info.plist";
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < 1 || static_cast<std::uint64_t>(status.st_size) > maximumInfoBytes) return std::nullopt;
    const auto bytes = RegularFile::read(path, maximumInfoBytes, RegularFile::Link::refuse);
    if (!bytes) return std::nullopt;
    const auto plist = PropertyList::parse(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    const auto* info = plist ? plist->as<PropertyList::Dictionary>() : nullptr;
    if (info == nullptr) return std::nullopt;
    const auto it = info->find("CFBundleIdentifier");
    if (it == info->end() || it->second.as<std::string>() == nullptr) return std::nullopt;
    return *it->second.as<std::string>();
}

namespace {

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

void PermissionDecisionResetter::reset(const PermissionResetCandidate& candidate) {
    const std::lock_guard lock(mutex_);
    const auto expected = service(candidate.area);
    if (!expected || *expected != candidate.service) throw ReviewedAccessActionError(Code::unsupportedPermission);
    const auto current = currentBundleID(candidate.appPath);
    if (!current || *current != candidate.bundleID) throw ReviewedAccessActionError(Code::appChanged);

    // No shell: the identifier and service go to the tool as they are, and its outputs are discarded.
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string verb = "reset", serviceName = candidate.service, identifier = candidate.bundleID;
    std::string program = tool_;
    char* argv[] = {program.data(), verb.data(), serviceName.data(), identifier.data(), nullptr};
    pid_t child = -1;
    if (const int error = posix_spawn(&child, tool_.c_str(), actions.get(), nullptr, argv, environ); error != 0)
        throw std::system_error(error, std::generic_category(), "could not start " + tool_);

    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw ReviewedAccessActionError(Code::resetFailed);
}

} // namespace pv
