/*
 * Turns the path of a desktop entry into a statement of what the package records say about the
 * app's code. The entry decides the route: one that names a Flatpak app is looked up by its deploy
 * folder, any other by the program it launches, resolved through the search path and checked
 * against the dpkg lists. Both routes end in a PackageRecord, whose outcome decides whether the
 * evidence turns valid. The reader class runs the same inspection under a lock, with records and
 * clock fixed at construction.
 */
#include "audits/installed_app_code_evidence.hpp"

#include "audits/app_access_texts.hpp"
#include "audits/flatpak_metadata.hpp"
#include "audits/launch_program.hpp"
#include "audits/package_record.hpp"
#include "platform/desktop_entry.hpp"

namespace pv {

namespace texts = app_access_texts;

namespace {

constexpr std::uint64_t maxMetadataBytes = 128 * 1024;

// Compares whole components, so "/a/../b.desktop" is refused at its ".." while "/a/x..desktop"
// passes.
bool isEntryPath(std::string_view path) {
    if (!path.starts_with('/') || !path.ends_with(".desktop")) return false;
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

} // namespace

InstalledAppCodeEvidence::Records InstalledAppCodeEvidence::Records::forThisSystem() {
    Records records;
    records.searchPath = LaunchProgram::searchPath();
    return records;
}

InstalledAppCodeEvidence InstalledAppCodeEvidence::inspect(std::string_view path, const Records& records,
                                                           const Clock& clock) {
    InstalledAppCodeEvidence evidence;
    evidence.checkedAt = clock.now();
    // A refused path gives no reason, just the default unavailable status and the starting date.
    if (!isEntryPath(path)) return evidence;
    const auto unavailable = [&](std::string_view reason) {
        evidence.reason = std::string(reason);
        // The Flatpak route fills the capabilities before the outcome is known, so a later failure
        // has to drop them.
        evidence.declaredCapabilities.clear();
        return evidence;
    };
    const auto entry = DesktopEntry::read(std::string(path), RegularFile::Link::follow);
    if (!entry) return unavailable(texts::codeNoEntry);

    PackageRecord record;
    if (!entry->flatpak.empty()) {
        const std::string_view folder = path.substr(0, path.rfind('/'));
        const auto deploy = FlatpakMetadata::deployPath(folder, entry->flatpak);
        if (!deploy) return unavailable(texts::codeNoRecord);
        record = PackageRecord::flatpak(*deploy, entry->flatpak);
        // Unreadable metadata is no failure: the capabilities stay empty and the reading can still
        // become valid.
        if (const auto metadata = RegularFile::read(*deploy + "/metadata", maxMetadataBytes))
            evidence.declaredCapabilities = FlatpakMetadata::permissions(
                [&](std::string_view group, std::string_view key) { return DesktopEntry::groupValue(*metadata, group, key); });
    } else {
        const auto word = entry->program();
        const auto program = word ? LaunchProgram::resolve(*word, records.searchPath) : std::nullopt;
        if (!program) return unavailable(texts::codeNoProgram);
        record = PackageRecord::dpkg(*program, records.dpkgAdmin);
    }

    switch (record.outcome) {
    case PackageRecord::Outcome::noRecord: return unavailable(texts::codeNoRecord);
    case PackageRecord::Outcome::notFromPackage: return unavailable(texts::codeNotFromPackage);
    case PackageRecord::Outcome::differs:
        return unavailable(std::string(texts::codeDiffersPrefix) + record.package +
                           (record.version.empty() ? "" : " " + record.version) + ".");
    case PackageRecord::Outcome::matches:
    case PackageRecord::Outcome::deployed: break;
    }
    evidence.team = record.package;
    // Left unset rather than empty when the version is unknown.
    if (!record.version.empty()) evidence.identifier = record.version;
    if (record.outcome == PackageRecord::Outcome::deployed) {
        evidence.source = Source::flatpak;
        evidence.sandboxed = true;
    }
    // A valid reading carries the time it finished; failures keep the one taken at the start.
    evidence.checkedAt = clock.now();
    evidence.status = Status::valid;
    return evidence;
}

InstalledAppCodeEvidence InstalledAppCodeEvidence::inspect(std::string_view path) {
    return inspect(path, Records::forThisSystem(), *Clock::system());
}

InstalledAppCodeEvidenceReader::InstalledAppCodeEvidenceReader()
    : InstalledAppCodeEvidenceReader(InstalledAppCodeEvidence::Records::forThisSystem(), Clock::system()) {}

InstalledAppCodeEvidenceReader::InstalledAppCodeEvidenceReader(InstalledAppCodeEvidence::Records records,
                                                               std::shared_ptr<const Clock> clock)
    : records_(std::move(records)), clock_(std::move(clock)) {}

InstalledAppCodeEvidence InstalledAppCodeEvidenceReader::inspect(std::string_view path) {
    // Held for the whole inspection, so a second caller waits until the first one is done.
    const std::lock_guard lock(mutex_);
    return InstalledAppCodeEvidence::inspect(path, records_, *clock_);
}

} // namespace pv
