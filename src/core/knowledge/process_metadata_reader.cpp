#include "knowledge/process_metadata_reader.hpp"

#include "common/descriptor_io.hpp"
#include "common/user_folders.hpp"
#include "process/process_understanding.hpp"

#include <cerrno>
#include <chrono>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {

namespace {

constexpr std::string_view contextAppAgent = "App-bundled agent";
constexpr std::string_view contextAppDaemon = "App-bundled daemon";
constexpr std::string_view contextUserAgent = "User login-session agent";
constexpr std::string_view contextAgent = "Login-session agent";
constexpr std::string_view contextDaemon = "System daemon";
constexpr std::string_view contextSystemAgent = "macOS login-session agent";
constexpr std::string_view contextSystemDaemon = "macOS system daemon";

// A root without its trailing slashes, so that appending "/Library/..." gives a clean path; "/" becomes
// empty. A root that is not absolute gives nothing.
std::optional<std::string> trimmedRoot(std::string_view root) {
    if (!root.starts_with('/')) return std::nullopt;
    while (root.ends_with('/'))
        root.remove_suffix(1);
    return std::string(root);
}

// The extension as the file manager sees it: the text after the last dot of the name, where a leading dot
// only marks a hidden file.
std::string_view pathExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

class Directory {
public:
    explicit Directory(const std::string& path) : dir_(path.empty() ? nullptr : opendir(path.c_str())) {}
    ~Directory() {
        if (dir_ != nullptr) closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

} // namespace

ProcessMetadataReader::ProcessMetadataReader() : roots_{UserFolders::home(), "/"} {}

ProcessMetadataReader::ProcessMetadataReader(Roots roots) : roots_(std::move(roots)) {}

std::vector<ProcessMetadataReader::Folder> ProcessMetadataReader::folders(std::string_view executable,
                                                                          const Roots& roots) {
    std::vector<Folder> out;
    if (const auto bundle = ProcessUnderstanding::appPath(executable)) {
        out.push_back({*bundle + "/Contents/Library/LaunchAgents", std::string(contextAppAgent), *bundle});
        out.push_back({*bundle + "/Contents/Library/LaunchDaemons", std::string(contextAppDaemon), *bundle});
    }
    // Without a usable home folder the user's folder cannot be listed, and counts as such.
    const auto home = trimmedRoot(roots.home);
    out.push_back(
        {home ? *home + "/Library/LaunchAgents" : std::string(), std::string(contextUserAgent), {}});
    const auto system = trimmedRoot(roots.system);
    const auto under = [&](std::string_view folder) {
        return system ? *system + std::string(folder) : std::string();
    };
    out.push_back({under("/Library/LaunchAgents"), std::string(contextAgent), {}});
    out.push_back({under("/Library/LaunchDaemons"), std::string(contextDaemon), {}});
    out.push_back({under("/System/Library/LaunchAgents"), std::string(contextSystemAgent), {}});
    out.push_back({under("/System/Library/LaunchDaemons"), std::string(contextSystemDaemon), {}});
    return out;
}

ProcessMetadata ProcessMetadataReader::inspect(const LiveProcess& process, std::stop_token stop) {
    return inspect(process.executable(), std::move(stop));
}

ProcessMetadata ProcessMetadataReader::inspect(std::string_view executable, std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    const auto start = std::chrono::steady_clock::now();
    ProcessMetadata result;
    int visited = 0;

    for (const auto& folder : folders(executable, roots_)) {
        const Directory dir(folder.path);
        if (dir.get() == nullptr) {
            // A folder that does not exist holds no policy: it is absent, not unavailable (on Linux none of the
            // launchd folders exists). One that exists and cannot be listed is counted.
            if (!folder.path.empty() && errno != ENOENT) ++result.skipped;
            continue;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                // A listing that breaks off counts once, like a folder that cannot be listed at all.
                if (errno != 0) ++result.skipped;
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (stop.stop_requested() || result.checked >= maxChecked || ++visited > maxVisited) {
                result.limited = true;
                break;
            }
            if (pathExtension(name) != "plist") continue;

            ++result.checked;
            const std::string path = folder.path + "/" + std::string(name);
            const auto bytes = readRegularFile(path);
            if (!bytes) {
                ++result.skipped;
                continue;
            }
            const auto plist = PropertyList::parse(*bytes);
            const auto* dictionary = plist ? plist->as<PropertyList::Dictionary>() : nullptr;
            if (dictionary == nullptr) {
                ++result.skipped;
                continue;
            }
            if (auto policy =
                    StartupPolicy::parse(*dictionary, executable, path, folder.context, folder.bundle))
                result.policies.push_back(std::move(*policy));
        }
        if (result.limited) break;
    }

    result.date = Date::now();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::optional<std::vector<std::uint8_t>> ProcessMetadataReader::readRegularFile(std::string_view path) {
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> components;
    for (std::string_view rest = path; !rest.empty();) {
        const auto slash = rest.find('/');
        const auto component = rest.substr(0, slash);
        if (component == "..") return std::nullopt;
        if (!component.empty()) components.emplace_back(component);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (components.empty()) return std::nullopt;

    // One component at a time, each opened relative to the folder before it and refused when it is a
    // symbolic link, so no link anywhere on the path is followed. Non-blocking, so a FIFO or device in a
    // scanned folder cannot stall the reader; no controlling terminal is ever acquired by opening one.
    Descriptor current(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) return std::nullopt;
    for (std::size_t i = 0; i < components.size(); ++i) {
        int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        if (i + 1 < components.size()) flags |= O_DIRECTORY;
        const int next = openat(current.get(), components[i].c_str(), flags);
        if (next < 0) return std::nullopt;
        current.reset(next);
    }

    struct stat status {};
    if (fstat(current.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < 1 || status.st_size > maxFileBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    const ssize_t n = read(current.get(), bytes.data(), bytes.size());
    if (n != static_cast<ssize_t>(bytes.size())) return std::nullopt;
    return bytes;
}

} // namespace pv
