// Code identity from the package manager's records: dpkg's md5sums lists and status file, and a Flatpak
// deploy's commit, read as files under a temporary root.

#include "audits/app_access_texts.hpp"
#include "audits/installed_app_code_evidence.hpp"
#include "audits/package_record.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pv {
namespace {

namespace fs = std::filesystem;
namespace t = app_access_texts;
using Evidence = InstalledAppCodeEvidence;
using Outcome = PackageRecord::Outcome;

const std::string toolDigest = "1c4889562cdc544147e893aea540299f"; // of "tool program\n"
// Sixty-four hex digits, the length of the SHA-256 checksum that names an OSTree commit; it serves
// as the deploy folder's name and as the expected version.
const std::string commit(64, 'a');

// A dpkg database that lists a program, a changed program and a library under its merged-/usr spelling,
// desktop entries starting each, and a Flatpak installation.
struct Records : test::TempFolder {
    fs::path admin = path() / "dpkg";
    fs::path bin = path() / "opt/bin";
    fs::path apps = path() / "share/applications";
    fs::path flatpak = path() / "flatpak";

    // The md5sums lists name files relative to the root, without the leading slash.
    std::string rel(const fs::path& p) const { return p.string().substr(1); }

    Records() {
        write(bin / "tool", "tool program\n");
        write(bin / "changed", "changed by hand\n");
        write(bin / "loose", "not from a package\n");
        // Only this program needs the execute bit: tool.desktop names it without a folder, and the
        // search for bare names wants an executable. The entries for the other programs give full
        // paths.
        fs::permissions(bin / "tool", fs::perms::owner_all);
        fs::create_symlink("tool", bin / "tool-link");
        write(admin / "info/aaa.md5sums", "0123456789abcdef0123456789abcdef  usr/share/doc/aaa/README\n");
        // The program stands on the second line, so a lookup has to read past an unrelated entry.
        // The package name, tool:amd64, comes from the list's file name without .md5sums.
        write(admin / "info/tool:amd64.md5sums", "ffffffffffffffffffffffffffffffff  usr/share/doc/tool/x\n" + toolDigest +
                                                     "  " + rel(bin / "tool") + "\n");
        // The digest is not that of the bytes written above, so the program counts as differing
        // from its package.
        write(admin / "info/changed.md5sums", "ec1bebaea2c042beb68f7679ddd106a4  " + rel(bin / "changed") + "\n");
        // A list that names the program only as part of a longer path does not list it.
        write(admin / "info/decoy.md5sums", toolDigest + "  " + rel(bin / "loose") + ".old\n");
        // Two stanzas share the name tool. The list is for amd64, so the version must be 1.2-3;
        // matching on the name alone would stop at the i386 stanza and give 0.9. The changed
        // package has no architecture in either place.
        write(admin / "status", "Package: tool\nStatus: install ok installed\nArchitecture: i386\nVersion: 0.9\n\n"
                                "Package: tool\nStatus: install ok installed\nArchitecture: amd64\nVersion: 1.2-3\n\n"
                                "Package: changed\nStatus: install ok installed\nVersion: 7\n");

        const auto app = [&](const std::string& name, const std::string& keys) {
            write(apps / name, "[Desktop Entry]\nType=Application\nName=" + name + "\n" + keys);
        };
        app("tool.desktop", "Exec=tool --new %U\n");
        app("link.desktop", "Exec=" + (bin / "tool-link").string() + "\n");
        app("changed.desktop", "Exec=" + (bin / "changed").string() + "\n");
        app("loose.desktop", "Exec=" + (bin / "loose").string() + "\n");
        app("missing.desktop", "Exec=not-installed\n");
        // The Exec line names flatpak, not the app, so the record is found through X-Flatpak and
        // the deploy folder.
        write(flatpak / "exports/share/applications/org.example.Flat.desktop",
              "[Desktop Entry]\nType=Application\nName=Flat\nX-Flatpak=org.example.Flat\nExec=flatpak run x\n");
        // Exported but with no folder under app, so there is no deploy to read.
        write(flatpak / "exports/share/applications/org.example.Gone.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nX-Flatpak=org.example.Gone\n");
        write(flatpak / "app/org.example.Flat/x86_64/stable" / commit / "deploy", "d");
        // The negated !wayland must drop out, leaving shared=network and sockets=x11.
        write(flatpak / "app/org.example.Flat/x86_64/stable" / commit / "metadata",
              "[Application]\nname=org.example.Flat\n[Context]\nshared=network;\nsockets=x11;!wayland;\n");
        // Both links are relative: current/active passes through x86_64/stable and ends in the
        // commit folder, whose name is expected back as the version.
        fs::create_symlink("x86_64/stable", flatpak / "app/org.example.Flat/current");
        fs::create_symlink(commit, flatpak / "app/org.example.Flat/x86_64/stable/active");
    }

    // Runs the product's inspection against the temporary records: the search path is bin alone,
    // so a program installed on the machine cannot stand in for a missing one. The clock is fixed,
    // which makes checkedAt comparable.
    Evidence inspect(const fs::path& entry) const {
        const Date at = Date::fromReference(50);
        struct Fixed : Clock {
            Date at;
            Date now() const override { return at; }
            double uptime() const override { return 0; }
            double sinceBoot() const override { return 0; }
        } clock;
        // A local class cannot use the function's own variables, so the time is handed over
        // through the member.
        clock.at = at;
        return Evidence::inspect(entry.string(), Evidence::Records{admin.string(), {bin.string()}}, clock);
    }
};

TEST(PackageRecord, DpkgListsAndTheStatusFileTellPackageVersionAndMatch) {
    const Records r;
    const struct {
        fs::path program;
        Outcome outcome;
        std::string package, version;
    } cases[] = {
        {r.bin / "tool", Outcome::matches, "tool:amd64", "1.2-3"},
        {r.bin / "tool-link", Outcome::matches, "tool:amd64", "1.2-3"}, // a link is looked up by its file
        {r.bin / "changed", Outcome::differs, "changed", "7"},
        {r.bin / "loose", Outcome::notFromPackage, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.string());
        const auto record = PackageRecord::dpkg(c.program.string(), r.admin.string());
        EXPECT_EQ(record.outcome, c.outcome);
        EXPECT_EQ(record.package, c.package);
        EXPECT_EQ(record.version, c.version);
    }
    // No database at all is a different answer from loose, where the database exists and lists no
    // such file.
    EXPECT_EQ(PackageRecord::dpkg((r.bin / "tool").string(), (r.path() / "no-dpkg").string()).outcome, Outcome::noRecord);
}

TEST(PackageRecord, AFlatpakDeployGivesItsCommitOnlyWhenItsLinksAndDeployFileAreThere) {
    const Records r;
    const auto deployed = PackageRecord::flatpak((r.flatpak / "app/org.example.Flat/current/active").string(),
                                                 "org.example.Flat");
    EXPECT_EQ(deployed, (PackageRecord{Outcome::deployed, "org.example.Flat", commit}));
    EXPECT_EQ(PackageRecord::flatpak((r.flatpak / "app/org.example.Gone/current/active").string(), "org.example.Gone")
                  .outcome,
              Outcome::noRecord);
    // A commit link that points anywhere but at a commit folder is no commit.
    fs::remove(r.flatpak / "app/org.example.Flat/x86_64/stable/active");
    fs::create_symlink("../../../../etc", r.flatpak / "app/org.example.Flat/x86_64/stable/active");
    EXPECT_EQ(PackageRecord::flatpak((r.flatpak / "app/org.example.Flat/current/active").string(), "org.example.Flat")
                  .outcome,
              Outcome::noRecord);
}

TEST(InstalledAppCodeEvidence, MapsEachRecordOntoValidOrUnavailableWithItsReason) {
    const Records r;
    // The last three fields have defaults, so only the Flatpak row with a deploy sets them. The
    // row for Gone keeps Source::package: without a deploy record the evidence is not marked as
    // Flatpak.
    const struct {
        fs::path entry;
        Evidence::Status status;
        std::optional<std::string> package, version, reason;
        Evidence::Source source = Evidence::Source::package;
        std::optional<bool> sandboxed = std::nullopt;
        std::vector<std::string> capabilities = {};
    } cases[] = {
        {r.apps / "tool.desktop", Evidence::Status::valid, "tool:amd64", "1.2-3", std::nullopt},
        {r.apps / "link.desktop", Evidence::Status::valid, "tool:amd64", "1.2-3", std::nullopt},
        {r.apps / "changed.desktop", Evidence::Status::unavailable, std::nullopt, std::nullopt,
         std::string(t::codeDiffersPrefix) + "changed 7."},
        {r.apps / "loose.desktop", Evidence::Status::unavailable, std::nullopt, std::nullopt,
         std::string(t::codeNotFromPackage)},
        {r.apps / "missing.desktop", Evidence::Status::unavailable, std::nullopt, std::nullopt,
         std::string(t::codeNoProgram)},
        {r.apps / "nothing-here.desktop", Evidence::Status::unavailable, std::nullopt, std::nullopt,
         std::string(t::codeNoEntry)},
        {r.flatpak / "exports/share/applications/org.example.Flat.desktop", Evidence::Status::valid, "org.example.Flat",
         commit, std::nullopt, Evidence::Source::flatpak, true, {"shared=network", "sockets=x11"}},
        {r.flatpak / "exports/share/applications/org.example.Gone.desktop", Evidence::Status::unavailable,
         std::nullopt, std::nullopt, std::string(t::codeNoRecord)},
        // Paths that are no desktop entry are not even read.
        {"share/applications/tool.desktop", Evidence::Status::unavailable, std::nullopt, std::nullopt, std::nullopt},
        {r.apps / "../applications/tool.desktop", Evidence::Status::unavailable, std::nullopt, std::nullopt,
         std::nullopt},
        {r.bin / "tool", Evidence::Status::unavailable, std::nullopt, std::nullopt, std::nullopt},
    };
    // The rows with no reason and no package are paths refused for their form: one relative, one
    // with "..", one not ending in .desktop. The ".." row leads to an entry that exists and is
    // valid under its plain path. nothing-here.desktop is well formed, so it does get a reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.string());
        const auto evidence = r.inspect(c.entry);
        EXPECT_EQ(evidence.status, c.status);
        // For a valid result team carries the package or app id and identifier the version or
        // commit. Otherwise both are unset, even for changed.desktop, whose package and version
        // appear only inside the reason.
        EXPECT_EQ(evidence.team, c.package);
        EXPECT_EQ(evidence.identifier, c.version);
        EXPECT_EQ(evidence.reason, c.reason);
        EXPECT_EQ(evidence.source, c.source);
        EXPECT_EQ(evidence.sandboxed, c.sandboxed);
        // A Flatpak app's declared permissions; a packaged program declares none.
        EXPECT_EQ(evidence.declaredCapabilities, c.capabilities);
        EXPECT_EQ(evidence.checkedAt, Date::fromReference(50));
    }
}

TEST(InstalledAppCodeEvidence, ThisSystemsOwnPackagesMatchTheirRecords) {
    // The shell every Debian system installs from a package, checked through the product's reader.
    const std::string dpkg = "/var/lib/dpkg/info/dash.md5sums";
    if (!fs::exists(dpkg)) GTEST_SKIP() << "no dpkg database on this machine";
    // On a merged-/usr system /bin/dash leads to /usr/bin/dash, so the lookup has to cope with a
    // list that uses either spelling.
    const auto record = PackageRecord::dpkg("/bin/dash", "/var/lib/dpkg");
    EXPECT_EQ(record.outcome, Outcome::matches);
    EXPECT_EQ(record.package, "dash");
    // The version depends on the machine, so only its presence is checked.
    EXPECT_FALSE(record.version.empty());
}

} // namespace
} // namespace pv
