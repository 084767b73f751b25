/*
 * Tells where an installed program came from by reading record files alone. For dpkg it searches
 * the md5sums lists for the program's possible spellings, takes the version from the status file
 * and compares the file's own digest with the listed one; for Flatpak it reads two links by hand
 * to reach a commit folder. Both start from a record whose outcome is noRecord and set another
 * only once they have an answer, so an early return means nothing was established.
 */
#include "audits/package_record.hpp"

#include "common/md5_file.hpp"
#include "common/regular_file.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {

namespace {

struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::optional<std::string> linkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target without saying so, so a full buffer counts as a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The paths a package may list a file under, without their leading slash.
std::vector<std::string> listedNames(const std::string& path) {
    std::vector<std::string> names;
    const auto add = [&](std::string_view p) {
        if (!p.starts_with('/') || p.size() < 2) return;
        std::string name(p.substr(1));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    };
    add(path);
    // realpath allocates its result, hence the free; it gives null for a path that leads nowhere,
    // and then only the given path is added.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        add(real);
        std::free(real);
    }
    // Merged /usr: /bin, /sbin and /lib are links into /usr, and a package may list either spelling.
    const std::size_t known = names.size();
    // add() appends to the vector being walked, so the count is fixed beforehand and each name is
    // copied, since growth can move the strings. "usr/bin/ls" yields "bin/ls", and the other way
    // round.
    for (std::size_t i = 0; i < known; ++i) {
        const std::string name = names[i];
        for (std::string_view top : {"bin/", "sbin/", "lib/", "lib64/"}) {
            if (name.starts_with(top)) add("/usr/" + name);
            if (name.starts_with("usr/" + std::string(top))) add("/" + name.substr(4));
        }
    }
    return names;
}

bool isCommit(std::string_view name) {
    return name.size() == 64 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::optional<std::string> PackageRecord::listedDigest(std::string_view list, std::string_view name) {
    std::size_t from = 0;
    while (from < list.size()) {
        const auto found = list.find(name, from);
        if (found == std::string_view::npos) return std::nullopt;
        const auto end = found + name.size();
        const bool lineEnds = end == list.size() || list[end] == '\n';
        // A digest of 32 characters and two spaces put the name at offset 34 of its line, so the
        // character 35 before it must be a newline unless this is the first line.
        if (lineEnds && found >= 34 && list.substr(found - 2, 2) == "  " &&
            (found == 34 || list[found - 35] == '\n'))
            return std::string(list.substr(found - 34, 32));
        // The name can also turn up inside a longer path, as "bin/ls" does in "usr/bin/ls", so the
        // search goes on one character further.
        from = found + 1;
    }
    return std::nullopt;
}

std::string PackageRecord::statusVersion(std::string_view text, std::string_view package) {
    std::string_view name = package, arch;
    // With "libc6:amd64" a stanza must match both parts; without a colon the first stanza of that
    // name wins.
    if (const auto colon = package.find(':'); colon != std::string_view::npos) {
        name = package.substr(0, colon);
        arch = package.substr(colon + 1);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\n\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view stanza = text.substr(start, end - start);
        start = end + 2;
        std::string_view stanzaName, stanzaArch, version;
        for (std::size_t line = 0; line < stanza.size();) {
            auto lineEnd = stanza.find('\n', line);
            if (lineEnd == std::string_view::npos) lineEnd = stanza.size();
            const std::string_view l = stanza.substr(line, lineEnd - line);
            if (l.starts_with("Package: ")) stanzaName = l.substr(9);
            if (l.starts_with("Architecture: ")) stanzaArch = l.substr(14);
            if (l.starts_with("Version: ")) version = l.substr(9);
            line = lineEnd + 1;
        }
        // Compared once the whole stanza is read, so the order of its fields doesn't matter.
        if (stanzaName == name && (arch.empty() || stanzaArch == arch)) return std::string(version);
    }
    return {};
}

PackageRecord PackageRecord::dpkg(const std::string& path, const std::string& adminFolder) {
    PackageRecord record;
    const std::string infoFolder = adminFolder + "/info";
    const std::unique_ptr<DIR, DirectoryCloser> dir(opendir(infoFolder.c_str()));
    if (!dir || !path.starts_with('/')) return record;
    std::vector<std::string> lists;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The size test drops a file named just ".md5sums", whose package name would be empty.
        if (name.size() > 8 && name.ends_with(".md5sums")) lists.emplace_back(name);
    }
    // readdir promises no order; sorting makes the choice repeatable when several lists name the
    // file.
    std::sort(lists.begin(), lists.end());

    const auto names = listedNames(path);
    std::uint64_t read = 0;
    for (const auto& list : lists) {
        const auto bytes = RegularFile::read(infoFolder + "/" + list, maximumListBytes, RegularFile::Link::refuse);
        if (!bytes) continue;
        read += bytes->size();
        if (read > searchBudgetBytes) return record; // no record: the search stopped before the end
        for (const auto& name : names) {
            const auto digest = listedDigest(*bytes, name);
            if (!digest) continue;
            record.package = list.substr(0, list.size() - 8);
            if (const auto status = RegularFile::read(adminFolder + "/status", maximumStatusBytes))
                record.version = statusVersion(*status, record.package);
            const auto actual = md5HexOfFile("/" + name, maximumProgramBytes);
            // A file whose digest cannot be taken counts as differing, so a match needs both
            // digests.
            record.outcome = actual && *actual == *digest ? Outcome::matches : Outcome::differs;
            return record;
        }
    }
    record.outcome = Outcome::notFromPackage;
    return record;
}

PackageRecord PackageRecord::flatpak(const std::string& deployFolder, std::string_view appID) {
    PackageRecord record;
    record.package = std::string(appID);
    // <id>/current -> <arch>/<branch>, whose "active" -> <commit>: links read, never followed blindly.
    if (!deployFolder.ends_with("/current/active")) return record;
    const std::string appFolder = deployFolder.substr(0, deployFolder.size() - std::string_view("/current/active").size());
    const auto branch = linkTarget(appFolder + "/current");
    // The branch has to stay below the app's folder, so an absolute target or one containing ".."
    // is refused.
    if (!branch || branch->starts_with('/') || branch->find("..") != std::string::npos) return record;
    const auto commit = linkTarget(appFolder + "/" + *branch + "/active");
    if (!commit || !isCommit(*commit)) return record;
    struct stat status {};
    const std::string deployFile = appFolder + "/" + *branch + "/" + *commit + "/deploy";
    // lstat does not follow links, so a link in place of the deploy file is refused.
    if (lstat(deployFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return record;
    record.outcome = Outcome::deployed;
    record.version = *commit;
    return record;
}

} // namespace pv
