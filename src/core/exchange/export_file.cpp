#include "exchange/export_file.hpp"

#include "common/descriptor_io.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(std::string_view step, const fs::path& path, std::string_view reason) {
    throw ExportFile::Failure(fmt::format("could not {} \"{}\": {}", step, path.string(), reason));
}

[[noreturn]] void fail(std::string_view step, const fs::path& path, int error) {
    fail(step, path, std::strerror(error));
}

// Where the bytes must land: the target itself, or the regular file a link at it leads to. Only a link of the
// user's own is followed: one planted by somebody else in a shared folder under the chosen name would turn the
// export into a write over whatever file that person points it at (with the rights of whoever exports, root
// included), whatever the kernel's own protection of such links is set to.
fs::path resolve(const fs::path& target) {
    struct stat own {};
    if (::lstat(target.c_str(), &own) == 0 && S_ISLNK(own.st_mode) && own.st_uid != ::geteuid())
        fail("replace", target, "it is a link that belongs to another user");
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) fail("open", target, errno);
        // Nothing there, or a link that leads nowhere: a link is not replaced by a file of another place.
        struct stat link {};
        if (::lstat(target.c_str(), &link) == 0) fail("replace", target, "it is a link to nothing");
        return target;
    }
    if (!S_ISREG(info.st_mode)) fail("replace", target, "it is not a regular file");
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) fail("open", target, errno);
    return resolved;
}

} // namespace

void ExportFile::write(const fs::path& target, std::string_view bytes) {
    if (target.empty() || !target.has_filename()) fail("write", target, EISDIR);
    const fs::path destination = resolve(target);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + destination.filename().string() + ".export-XXXXXX")).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC)); // created 0600
    if (file.get() < 0) fail("write", target, errno);
    const auto discard = [&](std::string_view step, int error) {
        file.reset();
        ::unlink(temporary.c_str());
        fail(step, target, error);
    };
    // Each step is checked: on a full disk the data may be refused only when it is flushed or closed.
    if (::fchmod(file.get(), 0600) != 0) discard("write", errno);
    if (!writeAll(file.get(), bytes)) discard("write", errno);
    if (::fsync(file.get()) != 0) discard("write", errno);
    if (::close(file.release()) != 0) discard("write", errno);
    if (::rename(temporary.c_str(), destination.c_str()) != 0) discard("replace", errno);
    // The new name itself should survive a power loss; some file systems cannot flush a folder.
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

} // namespace pv
