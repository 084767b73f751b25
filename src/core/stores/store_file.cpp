#include "stores/store_file.hpp"

#include "common/descriptor_io.hpp"
#include "common/regular_file.hpp"
#include "common/user_folders.hpp"

#include <pv_process.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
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

bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Who wrote a temporary: "<pid>-<start micros>-" precedes the random part of its name. Temporaries of an
// earlier build carry no writer.
struct TemporaryWriter {
    std::int32_t pid = 0;
    std::uint64_t startMicros = 0;
};

std::optional<TemporaryWriter> writerOf(std::string_view name, const fs::path& target) {
    std::string_view rest = name.substr(temporaryPrefix(target).size());
    rest.remove_suffix(temporaryRandomLength);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || rest.size() < 2 || rest.back() != '-') return std::nullopt;
    const std::string pid(rest.substr(0, dash));
    const std::string start(rest.substr(dash + 1, rest.size() - dash - 2));
    if (!allDigits(pid) || !allDigits(start)) return std::nullopt;
    return TemporaryWriter{static_cast<std::int32_t>(std::strtol(pid.c_str(), nullptr, 10)),
                           std::strtoull(start.c_str(), nullptr, 10)};
}

// This process as a writer of temporaries. Read afresh after a fork, when the process id changes.
TemporaryWriter currentWriter() {
    static std::mutex mutex;
    static TemporaryWriter cached;
    const std::int32_t pid = ::getpid();
    const std::lock_guard lock(mutex);
    if (cached.pid != pid) {
        auto info = std::make_unique<PVProcessInfo>();
        cached = {pid, pv_process(pid, info.get()) == 1 ? info->startMicros : 0};
    }
    return cached;
}

// A temporary whose writer has ended belongs to a save that never reached its rename. Temporaries of a
// writer that still runs are left alone: another process may be saving the same file right now.
bool isStale(std::string_view name, const fs::path& target) {
    const auto writer = writerOf(name, target);
    if (!writer) return true;
    const TemporaryWriter self = currentWriter();
    if (writer->pid == self.pid && writer->startMicros == self.startMicros) return false;
    return pv_presence(writer->pid, writer->startMicros) == 0;
}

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
        if (!isStale(name, target)) continue;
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
    return productFolder(UserFolders::dataHome()) / std::string(fileName);
}

bool StoreFile::isTemporaryOf(std::string_view name, const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    if (!name.starts_with(prefix) || name.size() < prefix.size() + temporaryRandomLength) return false;
    return name.size() == prefix.size() + temporaryRandomLength || writerOf(name, target).has_value();
}

namespace {

// Writes a new temporary beside `target` with `fill`, flushed and 0600; returns its path.
fs::path stage(const fs::path& target, const std::function<bool(int)>& fill) {
    // Without a home folder the location comes out relative; writing it would scatter the user's history
    // into whatever folder the program was started from.
    if (!target.is_absolute()) fail(EINVAL, "refusing a store location that is not absolute:", target);
    const fs::path folder = target.parent_path();
    createFolders(folder);
    removeStaleTemporaries(target);

    // Each writer's temporaries carry its process, so a save never takes another running save's file
    // for a leftover.
    const TemporaryWriter self = currentWriter();
    std::string pattern = (folder / (temporaryPrefix(target) + std::to_string(self.pid) + "-" +
                                     std::to_string(self.startMicros) + "-XXXXXX"))
                              .string();
    Descriptor file(::mkostemp(pattern.data(), O_CLOEXEC)); // created 0600, never an existing file
    if (file.get() < 0) fail(errno, "creating temporary file for", target);
    const fs::path temporary = pattern;
    try {
        if (!fill(file.get())) fail(errno, "writing", temporary);
        if (::fchmod(file.get(), 0600) != 0) fail(errno, "setting permissions of", temporary);
        if (::fsync(file.get()) != 0) fail(errno, "flushing", temporary);
        if (::close(file.release()) != 0) fail(errno, "closing", temporary);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

} // namespace

fs::path StoreFile::stageTemporary(std::string_view bytes, const fs::path& target) {
    return stage(target, [bytes](int fd) { return writeAll(fd, bytes); });
}

fs::path StoreFile::unreadableCopy(const fs::path& target) {
    return target.parent_path() / (target.filename().string() + std::string(unreadableSuffix));
}

namespace {

// Names a file of `target` is kept aside under: "<name>.unreadable", then "<name>.unreadable-2" and on.
constexpr std::size_t keptAsideNames = 100;

fs::path keptAsideName(const fs::path& target, std::size_t n) {
    fs::path name = StoreFile::unreadableCopy(target);
    if (n > 1) name += "-" + std::to_string(n);
    return name;
}

} // namespace

// A file that cannot be opened or does not read is renamed aside, to "<name>.unreadable" or, while earlier ones
// are kept there, "<name>.unreadable-2" and on; it is never copied, since a copy of a huge (or sparse) file
// could fill the disk and fail every later save. True when a file was kept aside; throws std::system_error
// saying why it could not be kept, and the save must not go on then.
bool StoreFile::keepUnreadable(const fs::path& target, std::uint64_t maximumBytes,
                               const std::function<bool(const std::string&)>& readable) {
    if (!target.is_absolute()) return false;
    // Only a file of the store's own can hold history: a link at the name is replaced by the save without
    // touching what it points to, and a fifo, socket or device holds nothing to lose.
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        fail(errno, "checking", target);
    }
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) return false;
    const Descriptor file(RegularFile::open(target, RegularFile::Link::refuse));
    if (file.get() >= 0)
        if (const auto bytes = RegularFile::readOpen(file.get(), maximumBytes); bytes && readable(*bytes))
            return false;
    for (std::size_t n = 1; n <= keptAsideNames; ++n) {
        const fs::path aside = keptAsideName(target, n);
        int moved = ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        // A file system that cannot rename without replacing: a second link never replaces either.
        if (moved != 0 && errno == EINVAL) {
            moved = ::link(target.c_str(), aside.c_str());
            if (moved == 0 && ::unlink(target.c_str()) != 0) fail(errno, "keeping the unreadable file aside:", target);
        }
        if (moved == 0) {
            syncFolder(target.parent_path());
            return true;
        }
        if (errno != EEXIST) fail(errno, "keeping the unreadable file aside:", target);
    }
    fail(EEXIST, "keeping the unreadable file aside (every name for it is taken):", target);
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
    return RegularFile::read(location, maximumBytes);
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
