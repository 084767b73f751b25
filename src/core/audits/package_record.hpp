#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What the package manager recorded about an installed program, read from its files only (no package tool
// is run): dpkg's "info/<package>.md5sums" lists and its "status" file, or the commit a Flatpak deploy was
// checked out from. Every read is capped, and the search of the dpkg lists stops at a byte budget.
struct PackageRecord {
    enum class Outcome {
        matches,        // the file's bytes are the ones its package installed
        differs,        // the package lists the file with other bytes
        notFromPackage, // no package lists the file
        noRecord,       // no package records could be searched, or the search stopped at its budget
        deployed,       // a Flatpak app checked out from a known commit
    };

    Outcome outcome = Outcome::noRecord;
    std::string package;  // the package (with ":arch" when dpkg names it so) or the Flatpak app id
    std::string version;  // the installed version, or the deploy's commit; empty when unknown

    static constexpr std::uint64_t searchBudgetBytes = 128ull * 1024 * 1024; // of md5sums lists read
    static constexpr std::uint64_t maximumListBytes = 16ull * 1024 * 1024;   // one md5sums list
    static constexpr std::uint64_t maximumStatusBytes = 64ull * 1024 * 1024; // dpkg's status file
    static constexpr std::uint64_t maximumProgramBytes = 1024ull * 1024 * 1024; // a file whose digest is taken

    // The dpkg record of the program at `path` (absolute), under the dpkg administration folder
    // `adminFolder` ("/var/lib/dpkg" on this system). The program is looked up by its own path and, when it
    // is a link, by the file the link resolves to; on a merged /usr system a file listed under /bin, /sbin
    // or /lib is the same as under /usr.
    static PackageRecord dpkg(const std::string& path, const std::string& adminFolder);

    // The commit of a Flatpak deploy folder (<installation>/app/<id>/current/active): the name of the
    // commit folder the "active" link points to, 64 hexadecimal digits, which must hold the deploy's
    // "deploy" file. `appID` becomes the package.
    static PackageRecord flatpak(const std::string& deployFolder, std::string_view appID);

    // The md5 digest (as written, 32 characters) an md5sums list gives for `name`, a path without its
    // leading slash, when a line of the list is exactly "<digest>  <name>".
    static std::optional<std::string> listedDigest(std::string_view list, std::string_view name);
    // The "Version:" of the stanza of `package` (which may carry ":arch") in the text of dpkg's status
    // file; empty when no stanza names it.
    static std::string statusVersion(std::string_view status, std::string_view package);

    friend bool operator==(const PackageRecord&, const PackageRecord&) = default;
};

} // namespace pv
