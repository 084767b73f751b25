/*
 * Reports the kind, size and modification time of a fixed list of settings files under a home
 * folder without opening them. scan builds one absolute path per known file, hands it to metadata,
 * keeps what comes back and sorts it by path. metadata descends from the root one folder
 * descriptor at a time, so each lookup is relative to a folder already held open.
 */
#include "audits/configuration_inventory.hpp"

#include "common/descriptor_io.hpp"
#include "common/path_name.hpp"
#include "common/text_order.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace pv {

std::string ConfigurationFile::name() const {
    return std::string(lastPathComponent(path));
}

std::optional<ConfigurationFile> ConfigurationInventory::metadata(std::string_view path, std::string_view owner) {
    const auto split = pathComponents(path);
    if (!split) return std::nullopt;
    const std::vector<std::string>& components = *split;

    // Starts out as unavailable, so an early return of this value reports a check that failed,
    // while a missing path returns nothing.
    ConfigurationFile file{std::string(path), std::string(owner), std::string(ConfigurationFile::userScope),
                           std::string(ConfigurationFile::statusUnavailable), std::nullopt, std::nullopt};
    Descriptor current(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) return file;
    // Stops before the last component, which is only looked at, not opened. O_NOFOLLOW refuses a
    // linked folder: if .config is a link, .config/fish/config.fish is listed as unavailable, not
    // as a symlink.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const int next = openat(current.get(), components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            if (errno == ENOENT) return std::nullopt;
            return file;
        }
        current.reset(next);
    }
    struct stat status {};
    if (fstatat(current.get(), components.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return file;
    }
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        file.status = std::string(ConfigurationFile::statusPresent);
        file.bytes = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
        file.modified = Date::fromUnix(static_cast<double>(status.st_mtim.tv_sec));
        break;
    case S_IFLNK:
        file.status = std::string(ConfigurationFile::statusSymlink);
        break;
    default:
        file.status = std::string(ConfigurationFile::statusNotRegular);
        break;
    }
    return file;
}

ConfigurationScan ConfigurationInventory::scan(std::string_view home) {
    if (home.ends_with('/')) home.remove_suffix(1);
    ConfigurationScan scan;
    for (const auto& [relative, owner] : homeFiles) {
        const std::string path = std::string(home) + "/" + std::string(relative);
        if (auto file = metadata(path, owner)) scan.files.push_back(std::move(*file));
    }
    std::sort(scan.files.begin(), scan.files.end(),
              [](const auto& a, const auto& b) { return textOrderLess(a.path, b.path); });
    scan.sampledAt = Date::now();
    // Counts the paths tried, not the files listed: with 12 known files and 9 of them missing,
    // files holds 3 and this stays 12.
    scan.checkedPaths = static_cast<int>(homeFiles.size());
    return scan;
}

} // namespace pv
