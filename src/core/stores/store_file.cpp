#include "stores/store_file.hpp"

#include "common/descriptor_io.hpp"
#include "process/agent_identity.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view temporaryInfix = ".tmp-";
constexpr std::size_t temporaryRandomLength = 6; // the XXXXXX of mkostemp

[[noreturn]] void fail(int error, const std::string& step, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), step + " " + path.string());
}

// mkdir -p where each folder this call creates gets exactly 0700, whatever the umask.
void createFolders(const fs::path& folder) {
    if (folder.empty()) return;
    fs::path prefix;
    for (const auto& component : folder) {
        prefix /= component;
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            if (::chmod(prefix.c_str(), 0700) != 0) fail(errno, "setting permissions of", prefix);
        } else if (errno != EEXIST) {
            fail(errno, "creating folder", prefix);
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) fail(errno, "checking folder", folder);
    if (!S_ISDIR(info.st_mode)) fail(ENOTDIR, "checking folder", folder);
}

std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + std::string(temporaryInfix);
}

// Temporaries of a save that never reached its rename; one store instance owns the file and its saves
// never overlap, so any such file here is stale.
void removeStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (StoreFile::isTemporaryOf(entry->d_name, target)) stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const auto& name : stale) {
        const fs::path path = folder / name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
    }
}

void syncFolder(const fs::path& folder) {
    const Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) fail(errno, "opening folder", folder);
    // Some file systems cannot flush a folder at all; the rename is then as durable as they make it.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) fail(errno, "flushing folder", folder);
}

} // namespace

fs::path StoreFile::productFolder(const fs::path& dataHome) {
    return dataHome / std::string(productFolderName);
}

fs::path StoreFile::defaultLocation(std::string_view fileName) {
    fs::path dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        dataHome = xdg;
    } else {
        dataHome = fs::path(AgentIdentity::homeDirectory()) / ".local" / "share";
    }
    return productFolder(dataHome) / std::string(fileName);
}

bool StoreFile::isTemporaryOf(std::string_view name, const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    return name.size() == prefix.size() + temporaryRandomLength && name.starts_with(prefix);
}

fs::path StoreFile::stageTemporary(std::string_view bytes, const fs::path& target) {
    // Without a home folder the location comes out relative; writing it would scatter the user's history
    // into whatever folder the program was started from.
    if (!target.is_absolute()) fail(EINVAL, "refusing a store location that is not absolute:", target);
    const fs::path folder = target.parent_path();
    createFolders(folder);
    removeStaleTemporaries(target);

    std::string pattern = (folder / (temporaryPrefix(target) + "XXXXXX")).string();
    Descriptor file(::mkostemp(pattern.data(), O_CLOEXEC)); // created 0600, never an existing file
    if (file.get() < 0) fail(errno, "creating temporary file for", target);
    const fs::path temporary = pattern;
    try {
        if (!writeAll(file.get(), bytes)) fail(errno, "writing", temporary);
        if (::fchmod(file.get(), 0600) != 0) fail(errno, "setting permissions of", temporary);
        if (::fsync(file.get()) != 0) fail(errno, "flushing", temporary);
        if (::close(file.release()) != 0) fail(errno, "closing", temporary);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

void StoreFile::commit(const fs::path& temporary, const fs::path& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail(error, "replacing", target);
    }
    syncFolder(target.parent_path());
}

void StoreFile::write(std::string_view bytes, const fs::path& target) {
    commit(stageTemporary(bytes, target), target);
}

std::optional<std::string> StoreFile::read(const fs::path& location, std::uint64_t maximumBytes) {
    if (!location.is_absolute()) return std::nullopt;
    // Non-blocking, so a pipe put in the file's place cannot hang the caller; it is refused below.
    const Descriptor file(::open(location.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > maximumBytes) return std::nullopt;

    // Read at most one byte past the cap, so a file that grew after the size check is still refused.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > maximumBytes) return std::nullopt;
            bytes.resize(std::min<std::uint64_t>(bytes.size() + 65'536, maximumBytes + 1));
        }
        const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled == 0 || filled > maximumBytes) return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

void StoreFile::remove(const fs::path& location) {
    if (!location.is_absolute()) fail(EINVAL, "refusing a store location that is not absolute:", location);
    if (::unlink(location.c_str()) != 0 && errno != ENOENT) fail(errno, "removing", location);
}

SerialGate::Pass::~Pass() {
    if (gate_ != nullptr) gate_->leave();
}

SerialGate::Pass SerialGate::enter() {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    turn_.wait(lock, [&] { return serving_ == ticket; });
    inside_ = true;
    return Pass(*this);
}

void SerialGate::leave() {
    {
        const std::lock_guard lock(mutex_);
        inside_ = false;
        ++serving_;
    }
    turn_.notify_all();
}

std::size_t SerialGate::queued() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(nextTicket_ - serving_) - (inside_ ? 1 : 0);
}

} // namespace pv
