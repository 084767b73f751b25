/*
 * Builds the App access audit from launch files, application entries and the live processes. A
 * scan first reads the autostart entries and systemd units, then lists the applications, then
 * counts processes per app and ties each launch file to the app it starts. The two reading phases
 * spend one shared entry budget, and running into a limit marks the audit as limited while keeping
 * what was found. Apps are referred to by their index until the matching is done, so sorting has
 * to stay last. Files that can't be read are counted as unavailable and don't end the scan.
 */
#include "audits/app_access_audit.hpp"

#include "audits/app_access_areas.hpp"
#include "audits/app_access_texts.hpp"
#include "audits/flatpak_metadata.hpp"
#include "audits/launch_program.hpp"
#include "common/path_name.hpp"
#include "common/regular_file.hpp"
#include "common/text.hpp"
#include "common/text_order.hpp"
#include "common/user_folders.hpp"
#include "pv_proc_reader.hpp"
#include "sampling/app_membership.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <unordered_map>

#include <dirent.h>
#include <sys/stat.h>

namespace pv {

namespace texts = app_access_texts;

namespace {

// The file name without its extension, where a leading dot only marks a hidden file.
std::string withoutExtension(std::string_view name) {
    // Only the last extension goes: "org.example.App.desktop" gives "org.example.App", and
    // ".profile" stays whole.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

// The folder must start with a slash. Trailing slashes of the root are dropped, so both "" and "/"
// with "/etc" give "/etc", and "/mnt/" gives "/mnt/etc".
std::string underRoot(std::string_view root, std::string_view folder) {
    while (root.ends_with('/'))
        root.remove_suffix(1);
    return std::string(root) + std::string(folder);
}

// A path without a slash has no parent here and gives an empty string, as does a name directly
// under "/".
std::string parentFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// The program is compared as written first and then with its links resolved, since a launch file
// may name a link while the live process shows the real file. Without a known program the answer
// is no.
bool runs(const std::optional<std::string>& program, const std::unordered_set<std::string>& liveExecutables) {
    return program && (liveExecutables.contains(*program) || liveExecutables.contains(resolvedPath(*program)));
}

// A launch file's label is whatever its author wrote (or its file name): cleaned as every outside text is.
std::string labelOr(std::string_view text, std::string_view source) {
    // A name made only of blanks counts as missing, so the file name stands in for it.
    const std::string_view label = text::trimmed(text);
    return text::shownText(label.empty() ? withoutExtension(lastPathComponent(source)) : std::string(label));
}

// The Flatpak app a live process runs for, from its instance's record read capped and refused when the file
// itself is a link; only a name that is a Flatpak app id can be one of the listed apps.
std::optional<std::string> flatpakInstance(const std::string& procRoot, std::int32_t pid) {
    const auto info = RegularFile::read(procRoot + "/" + std::to_string(pid) + "/" + native::flatpakInfoFile,
                                        AppAccessAuditReader::maxInstanceInfoBytes, RegularFile::Link::refuse);
    if (!info) return std::nullopt;
    // The record's name is checked before it is used, so a process whose record gives no valid app
    // id is simply not counted as a Flatpak app.
    auto name = AppMembership::flatpakApp(*info);
    if (!name || !FlatpakMetadata::isAppID(*name)) return std::nullopt;
    return name;
}

// Lets a unique_ptr own the directory handle, so that each early return in entries() closes it.
struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

// Cues come in a fixed order, startup first. At most two requests are named and the rest are
// counted: Camera, Location and Sockets read as the prefix followed by "Camera, Location +1".
std::vector<std::string> AppAccessAuditItem::reviewCues() const {
    std::vector<std::string> cues;
    if (!startupItems.empty()) cues.emplace_back(texts::cueStartupFile);
    if (!declaredRequests.empty()) {
        std::string cue(texts::cueMayRequestPrefix);
        cue += AppAccessArea::shownName(declaredRequests[0]);
        if (declaredRequests.size() > 1) cue += ", " + std::string(AppAccessArea::shownName(declaredRequests[1]));
        if (declaredRequests.size() > 2) cue += " +" + std::to_string(declaredRequests.size() - 2);
        cues.push_back(std::move(cue));
    }
    return cues;
}

// Returns the full paths of a folder's entries in text order, without "." and "..". A missing
// folder is normal and gives an empty list; other failures add one to `unavailable`. `over` is
// only ever set to true, so the caller must start it at false.
std::vector<std::string> AppAccessAuditReader::entries(const std::string& folder, int& unavailable, int budget,
                                                      bool* over) {
    struct stat status {};
    // lstat does not follow links, so a link standing in for the folder fails the directory test
    // below and counts as unavailable.
    if (lstat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT) ++unavailable;
        return {};
    }
    if (!S_ISDIR(status.st_mode)) {
        ++unavailable;
        return {};
    }
    const std::unique_ptr<DIR, DirectoryCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        ++unavailable;
        return {};
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it has to be cleared before each call.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                ++unavailable;
                // A listing that breaks off is dropped whole, so a partial list is never taken for
                // the full folder.
                return {};
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // A folder of a hundred thousand units is not read whole, let alone sorted, for a budget of a few
        // thousand.
        if (std::cmp_greater_equal(names.size(), std::max(budget, 0))) {
            // The test comes before the name is added: with a budget of 3, a folder of exactly 3
            // entries is not over, and a fourth one sets the flag. Which 3 are kept depends on the
            // order the directory gives them, as sorting happens later.
            if (over != nullptr) *over = true;
            break;
        }
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return textOrderLess(a, b); });
    for (auto& name : names)
        name = folder + "/" + name;
    return names;
}

// Collects the entries in a folder and its subfolders that have a desktop id, sorted by that id.
// `left` is the caller's remaining entry budget and is counted down in place; `over` is raised
// when some folder held more than was left.
std::vector<AppAccessAuditReader::ApplicationEntry>
AppAccessAuditReader::applicationEntries(const std::string& folder, int& unavailable, int& left, bool& over) {
    // Subfolders are entered to this depth; desktops keep at most one level ("kde/", "kde4/").
    constexpr int maxDepth = 8;
    std::vector<ApplicationEntry> out;
    // A lambda can't name itself, so it is handed in as `self` to make the recursion possible.
    const auto walk = [&](const auto& self, const std::string& path, const std::string& relative, int depth) -> void {
        bool folderOver = false;
        // The budget is fixed when a folder is listed, and its subfolders spend from the same
        // count before the rest of the list is walked. `left` can therefore drop below zero, which
        // entries() treats as zero.
        for (auto& child : entries(path, unavailable, left, &folderOver)) {
            --left;
            const std::string_view name = lastPathComponent(child);
            std::string below = relative + std::string(name);
            struct stat status {};
            // A link to a directory is not a directory to lstat, so it is not entered and a link
            // back to a parent can't cause a loop.
            if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
                // The starting folder is depth 0, so files up to eight folders below it are still
                // found.
                if (depth < maxDepth) self(self, child, below + "/", depth + 1);
                continue;
            }
            // The id comes from the path below the starting folder, for example "kde/x.desktop",
            // not from the file name alone. Files that yield no id are left out.
            if (auto id = DesktopId::fromRelativePath(below)) out.push_back({std::move(child), std::move(*id)});
        }
        if (folderOver) over = true;
    };
    walk(walk, folder, {}, 0);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return textOrderLess(a.desktopID, b.desktopID); });
    return out;
}


// Sets the user's folders and the program search path; the system and proc roots keep the values
// Locations starts with.
AppAccessAuditReader::Locations AppAccessAuditReader::Locations::forCurrentUser() {
    Locations locations;
    locations.configHome = UserFolders::configHome().string();
    locations.dataHome = UserFolders::dataHome().string();
    for (const auto& dir : UserFolders::dataDirs())
        locations.dataDirs.push_back(dir.string());
    for (const auto& dir : UserFolders::configDirs())
        locations.configDirs.push_back(dir.string());
    locations.searchPath = LaunchProgram::searchPath();
    return locations;
}

AppAccessAuditReader::AppAccessAuditReader(Locations locations) : locations_(std::move(locations)) {}

// An empty location means it was not configured, and the usual folder under the given home is used
// instead.
std::string AppAccessAuditReader::configHome(std::string_view home) const {
    return locations_.configHome.empty() ? std::string(home) + "/.config" : locations_.configHome;
}

std::string AppAccessAuditReader::dataHome(std::string_view home) const {
    return locations_.dataHome.empty() ? std::string(home) + "/.local/share" : locations_.dataHome;
}

// The order matters, because scan() reads the folders in this order on one budget: the user's own
// come first and system services last. Wanting targets are given just for unit folders, as
// autostart entries have no such links.
std::vector<AppAccessAuditReader::LaunchFolder> AppAccessAuditReader::launchFolders(std::string_view home) const {
    const std::string config = configHome(home);
    const std::string& root = locations_.systemRoot;
    using Scope = StartupAuditItem::Scope;
    return {
        {config + "/autostart", LaunchFolderKind::autostart, Scope::user, texts::contextUserAutostart, {}},
        {config + "/systemd/user", LaunchFolderKind::units, Scope::user, texts::contextUserUnit, {"default.target"}},
        {underRoot(root, "/etc/xdg/autostart"), LaunchFolderKind::autostart, Scope::allUsers,
         texts::contextAllUserAutostart, {}},
        {underRoot(root, "/etc/systemd/user"), LaunchFolderKind::units, Scope::allUsers, texts::contextAllUserUnit,
         {"default.target"}},
        // A system unit starts with the machine when the default target, or either of the targets it
        // usually is, wants it.
        {underRoot(root, "/etc/systemd/system"), LaunchFolderKind::units, Scope::system, texts::contextSystemService,
         {"default.target", "multi-user.target", "graphical.target"}},
    };
}

// Adds the unit folders of the configuration directories and of installed packages to
// launchFolders(), keeping systemd's order of precedence. unitSearchFolders() builds on this
// longer list, while scan() reads the shorter one.
std::vector<AppAccessAuditReader::LaunchFolder>
AppAccessAuditReader::launchFoldersWithPackageUnits(std::string_view home) const {
    using Scope = StartupAuditItem::Scope;
    const auto unitFolder = [](std::string path, Scope scope) {
        return LaunchFolder{std::move(path), LaunchFolderKind::units, scope,
                            scope == Scope::user ? texts::contextUserUnit : texts::contextAllUserUnit,
                            {"default.target"}};
    };
    const std::string& root = locations_.systemRoot;
    std::vector<LaunchFolder> configured;
    // Relative paths are skipped, as the XDG base directory rules ask; they would otherwise depend
    // on the current directory.
    for (const auto& dir : locations_.configDirs)
        if (dir.starts_with('/')) configured.push_back(unitFolder(underRoot(dir, "/systemd/user"), Scope::allUsers));
    const std::vector<LaunchFolder> packaged{
        unitFolder(dataHome(home) + "/systemd/user", Scope::user),
        unitFolder(underRoot(root, "/usr/local/lib/systemd/user"), Scope::allUsers),
        unitFolder(underRoot(root, "/usr/lib/systemd/user"), Scope::allUsers),
    };

    std::vector<LaunchFolder> out;
    // The insertion point is found by comparing paths, so this must be spelled just as
    // launchFolders() builds it, or neither group would be added.
    const std::string etcUnits = underRoot(root, "/etc/systemd/user");
    for (auto& folder : launchFolders(home)) {
        // systemd reads the config folders' units before /etc/systemd/user, and the packages' after it.
        const bool etc = folder.path == etcUnits;
        if (etc) out.insert(out.end(), configured.begin(), configured.end());
        out.push_back(std::move(folder));
        if (etc) out.insert(out.end(), packaged.begin(), packaged.end());
    }
    // The same folder named twice ($XDG_CONFIG_DIRS may hold anything) is read once.
    std::unordered_set<std::string> seen;
    // The first mention stays and keeps its place in the order. "/etc/xdg" and "/etc/xdg/" count
    // as the same, because underRoot() has already dropped the trailing slash.
    std::erase_if(out, [&](const LaunchFolder& folder) { return !seen.insert(folder.path).second; });
    return out;
}

// Gives the folders to look a unit up in, in order of precedence. System units have a fixed list;
// the user and all-users scopes share one list, since one user manager reads both.
std::vector<std::string> AppAccessAuditReader::unitSearchFolders(StartupAuditItem::Scope scope,
                                                                std::string_view home) const {
    const std::string& root = locations_.systemRoot;
    if (scope == StartupAuditItem::Scope::system)
        return {underRoot(root, "/etc/systemd/system"), underRoot(root, "/run/systemd/system"),
                underRoot(root, "/usr/local/lib/systemd/system"), underRoot(root, "/usr/lib/systemd/system"),
                underRoot(root, "/lib/systemd/system")};
    std::vector<std::string> folders;
    for (const auto& folder : launchFoldersWithPackageUnits(home))
        if (folder.kind == LaunchFolderKind::units && folder.scope != StartupAuditItem::Scope::system)
            folders.push_back(folder.path);
    return folders;
}

// The user's folder has to come first: scan() keeps the first entry it meets for an id, which is
// how a user's copy replaces the system's.
std::vector<std::string> AppAccessAuditReader::applicationFolders(std::string_view home) const {
    std::vector<std::string> folders{dataHome(home) + "/applications"};
    for (const auto& dir : locations_.dataDirs)
        if (dir.starts_with('/')) folders.push_back(underRoot(dir, "/applications"));
    return folders;
}

// Yields nothing when the Exec line can't be split into words or names no command that can be
// worked out. Callers treat that as an unknown program, not as a failed read.
std::optional<LaunchProgram::Command> AppAccessAuditReader::entryCommand(const DesktopEntry& entry) const {
    const auto words = DesktopEntry::arguments(entry.exec);
    if (!words) return std::nullopt;
    return LaunchProgram::command(*words, locations_.searchPath);
}

std::optional<std::string> AppAccessAuditReader::entryProgram(const DesktopEntry& entry) const {
    auto command = entryCommand(entry);
    if (!command) return std::nullopt;
    return std::move(command->program);
}

// Prefers the Flatpak id, then the desktop id, then the file name. The desktop id is taken from
// what follows the last "/applications/", so "/usr/share/applications/kde/x.desktop" is judged by
// "kde/x.desktop".
std::string AppAccessAuditReader::appIdentifier(const DesktopEntry& entry, std::string_view path) {
    if (!entry.flatpak.empty()) return entry.flatpak;
    constexpr std::string_view folder = "/applications/";
    if (const auto at = path.rfind(folder); at != std::string_view::npos)
        if (auto id = DesktopId::fromRelativePath(path.substr(at + folder.size()))) return std::move(*id);
    return withoutExtension(lastPathComponent(path));
}

// The test is on the name alone. It also passes over the ".wants" folders that lie beside units.
bool AppAccessAuditReader::isLaunchFile(const LaunchFolder& folder, std::string_view path) {
    if (folder.kind == LaunchFolderKind::autostart) return path.ends_with(".desktop");
    return path.ends_with(".service") || path.ends_with(".timer");
}

// Reads one launch file into an item, or returns nothing if it can't be read or parsed. For a
// unit, a non-empty `contents` names the file whose bytes are read, while `path` still supplies
// the item's id, fallback label and enablement links.
std::optional<AppAccessAuditReader::LaunchFileReading>
AppAccessAuditReader::readLaunchFile(const LaunchFolder& folder, const std::string& path,
                                     const std::unordered_set<std::string>& liveExecutables,
                                     const std::string& contents) const {
    if (folder.kind == LaunchFolderKind::autostart) {
        const auto entry = DesktopEntry::read(path, RegularFile::Link::refuse);
        if (!entry) return std::nullopt;
        return LaunchFileReading{autostartItem(*entry, folder, path, liveExecutables), entry->flatpak};
    }
    const auto bytes = RegularFile::read(contents.empty() ? path : contents, maxUnitFileBytes, RegularFile::Link::refuse);
    const auto unit = bytes ? SystemdUnitFile::parse(*bytes) : std::nullopt;
    if (!unit) return std::nullopt;
    return LaunchFileReading{unitItem(*unit, folder, path, liveExecutables), {}};
}

StartupAuditItem AppAccessAuditReader::autostartItem(const DesktopEntry& entry, const LaunchFolder& folder,
                                                     const std::string& source,
                                                     const std::unordered_set<std::string>& liveExecutables) const {
    StartupAuditItem item;
    item.id = source;
    item.source = source;
    item.context = std::string(folder.context);
    item.scope = folder.scope;
    item.label = labelOr(entry.name, source);
    // If no command can be worked out, the item is still listed, with no executable and so never
    // as running.
    if (auto command = entryCommand(entry)) {
        item.executable = std::move(command->program);
        item.script = std::move(command->script);
    }
    // A hidden entry counts as deleted, and GNOME's own switch turns an entry off without removing it.
    item.launch = std::string(entry.hidden || !entry.autostartEnabled ? texts::launchDisabled : texts::launchAtLogin);
    item.keepAlive = std::string(texts::keepAliveNone);
    item.observedRunning = runs(item.executable, liveExecutables);
    return item;
}

StartupAuditItem AppAccessAuditReader::unitItem(const SystemdUnitFile& unit, const LaunchFolder& folder,
                                                const std::string& source,
                                                const std::unordered_set<std::string>& liveExecutables) const {
    StartupAuditItem item;
    item.id = source;
    item.source = source;
    item.context = std::string(folder.context);
    item.scope = folder.scope;
    item.label = labelOr(unit.value("Unit", "Description").value_or(""), source);
    const std::string_view name = lastPathComponent(source);
    // A timer holds a schedule and not a command, so it gets no executable and is never shown as
    // running.
    if (name.ends_with(".timer")) {
        item.launch = std::string(texts::launchTimer);
    } else {
        // Only the first ExecStart line is looked at; a unit with several is known by its first
        // program.
        if (const auto commands = unit.values("Service", "ExecStart"); !commands.empty())
            if (const auto words = SystemdUnitFile::commandWords(commands.front()))
                if (auto command = LaunchProgram::command(*words, locations_.searchPath)) {
                    item.executable = std::move(command->program);
                    item.script = std::move(command->script);
                }
        // `systemctl enable` leaves a link in the wanting target's ".wants" folder beside the unit.
        const bool wanted = std::any_of(folder.wantingTargets.begin(), folder.wantingTargets.end(), [&](auto target) {
            struct stat status {};
            const std::string link = folder.path + "/" + std::string(target) + ".wants/" + std::string(name);
            return lstat(link.c_str(), &status) == 0;
        });
        // No link doesn't prove that the unit never starts, since another unit, a socket or a
        // timer may start it, so this is "unknown" and not "disabled".
        item.launch = std::string(!wanted                                     ? texts::launchUnknown
                                  : folder.scope == StartupAuditItem::Scope::system ? texts::launchAtBoot
                                                                                    : texts::launchAtLogin);
    }
    // systemd's own default is "no", so a unit without the setting is treated as not restarted,
    // and so is a value not listed below.
    const std::string restart = unit.value("Service", "Restart").value_or("no");
    if (restart == "always")
        item.keepAlive = std::string(texts::keepAliveAlways);
    else if (restart == "on-failure" || restart == "on-abnormal" || restart == "on-abort" || restart == "on-watchdog" ||
             restart == "on-success")
        item.keepAlive = std::string(texts::keepAliveConditional);
    else
        item.keepAlive = std::string(texts::keepAliveNone);
    item.observedRunning = runs(item.executable, liveExecutables);
    return item;
}

// Runs the whole audit. A stop request is looked at before each folder, not between files; it ends
// that phase and marks the audit limited, but matching and sorting still run, so the caller gets a
// consistent partial result.
AppAccessAudit AppAccessAuditReader::scan(std::string_view home, std::span<const LiveProcess> processes,
                                          bool liveSampleAvailable, std::stop_token stop) {
    // Only one scan runs at a time on a reader; a second caller waits here.
    const std::lock_guard lock(mutex_);
    AppAccessAudit audit;
    audit.liveSampleAvailable = liveSampleAvailable;
    // Counts directory entries over both reading phases, so entries spent on launch files are no
    // longer available to the applications.
    int examined = 0;

    std::unordered_set<std::string> liveExecutables;
    for (const auto& process : processes)
        liveExecutables.insert(process.executable());

    // Launch files.
    struct LaunchFile {
        StartupAuditItem item;
        std::string desktopID; // of an autostart entry: the app it is a copy of usually has the same one
        std::string flatpak;   // of an autostart entry that starts a Flatpak app
    };
    std::vector<LaunchFile> launchFiles;
    for (const auto& folder : launchFolders(home)) {
        if (stop.stop_requested()) {
            audit.limited = true;
            break;
        }
        bool over = false;
        // Only what is left of the budget may be listed. The entries that did fit are still read
        // below, even when the folder was over.
        const auto listed = entries(folder.path, audit.unavailable, maxExaminedEntries - examined, &over);
        if (over) {
            audit.oversizedFolders.push_back(folder.path);
            audit.limited = true;
        }
        for (const auto& path : listed) {
            // Every entry counts toward the budget, and a 513th read is never tried: the phase ends as
            // soon as an entry follows the 512th read.
            if (++examined > maxExaminedEntries || audit.checkedStartupFiles >= maxStartupFilesRead) {
                audit.limited = true;
                break;
            }
            if (!isLaunchFile(folder, path)) continue;
            // Counted before the read, so files that fail use up the limit as well.
            ++audit.checkedStartupFiles;
            auto reading = readLaunchFile(folder, path, liveExecutables);
            if (!reading) {
                ++audit.unavailable;
                continue;
            }
            const bool autostart = folder.kind == LaunchFolderKind::autostart;
            // A unit gets an empty desktop id, because its file name says nothing about which
            // application it belongs to; it can only be matched by its program.
            launchFiles.push_back({std::move(reading->item),
                                   autostart ? withoutExtension(lastPathComponent(path)) : std::string(),
                                   std::move(reading->flatpak)});
        }
        if (audit.limited) break;
    }

    // Applications. A launch-file phase that ended at a budget still lets the first folder be listed within
    // the shared entry budget, but never a later one. An id met in an earlier folder hides the same id in
    // later ones, as desktops read them; a hidden entry hides it too.
    struct Listed {
        // Facts needed for matching that the audit item itself does not carry. Element i here
        // describes audit.apps[i].
        std::string desktopID;
        std::optional<std::string> program;
        bool flatpak = false;
    };
    std::vector<Listed> listed;
    std::unordered_set<std::string> seen;
    for (const auto& folder : applicationFolders(home)) {
        if (stop.stop_requested()) {
            audit.limited = true;
            break;
        }
        // The walk lowers `budget` in place and `examined` is worked out again from it: a walk
        // over 40 entries leaves the budget 40 lower and `examined` 40 higher.
        int budget = maxExaminedEntries - examined;
        bool over = false;
        const auto found = applicationEntries(folder, audit.unavailable, budget, over);
        examined = maxExaminedEntries - budget;
        if (over) {
            audit.oversizedFolders.push_back(folder);
            audit.limited = true;
        }
        for (const auto& [path, desktopID] : found) {
            // Tested before an entry is taken, so an audit that reaches the cap exactly, with no
            // further entry, is not marked limited.
            if (audit.apps.size() >= static_cast<std::size_t>(maxAppsListed)) {
                audit.limited = true;
                break;
            }
            // The id is claimed before the file is read, so an unreadable entry also hides its
            // namesakes in later folders.
            if (!seen.insert(desktopID).second) continue;
            // Flatpak exports its apps' entries as links into the deploy, so links are followed here.
            const auto entry = DesktopEntry::read(path, RegularFile::Link::follow);
            if (!entry) {
                ++audit.unavailable;
                continue;
            }
            // These entries are not shown as apps, but their ids stay claimed.
            if (entry->hidden || entry->noDisplay || entry->type != "Application") continue;

            AppAccessAuditItem app;
            app.name = entry->name.empty() ? desktopID : entry->name;
            app.path = path;
            app.bundleID = entry->flatpak.empty() ? desktopID : entry->flatpak;
            app.flatpak = !entry->flatpak.empty();
            Listed known{desktopID, entryProgram(*entry), app.flatpak};
            if (known.flatpak) {
                // The metadata file is located from the folder holding the entry together with the
                // app id. If it can't be located or read, the app is still listed, with no
                // declared requests and one more unavailable file.
                const auto metadataPath = FlatpakMetadata::metadataPath(parentFolder(path), entry->flatpak);
                const auto metadata = metadataPath ? RegularFile::read(*metadataPath, maxMetadataBytes) : std::nullopt;
                if (metadata)
                    app.declaredRequests = FlatpakMetadata::declaredAreas(
                        [&](std::string_view group, std::string_view key) {
                            return DesktopEntry::groupValue(*metadata, group, key);
                        });
                else
                    ++audit.unavailable;
            }
            // Both lists must grow together, since the matching below uses one index for the two.
            audit.apps.push_back(std::move(app));
            listed.push_back(std::move(known));
        }
        if (audit.limited) break;
    }

    // Each live process counts for one app at most: the app the process sampler found for it (its app unit),
    // else the Flatpak app whose instance it runs in, else the app whose program it runs. Launchers are often
    // links (/usr/bin/x to /usr/lib/x/x) while the kernel reports the file itself, so programs compare
    // resolved.
    std::unordered_map<std::string, std::size_t> byPath, byDesktopID, byFlatpak, byProgram;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        byPath.emplace(audit.apps[i].path, i);
        byDesktopID.emplace(listed[i].desktopID, i);
        if (listed[i].flatpak)
            byFlatpak.emplace(*audit.apps[i].bundleID, i);
        else if (listed[i].program)
            byProgram.emplace(resolvedPath(*listed[i].program), i);
    }
    if (!listed.empty())
        for (const auto& process : processes) {
            std::optional<std::size_t> index;
            if (const auto& app = process.appPath())
                if (const auto it = byPath.find(*app); it != byPath.end()) index = it->second;
            // This opens a file for the process, so it is tried only when no app was found yet and
            // at least one Flatpak app is listed.
            if (!index && !byFlatpak.empty())
                if (const auto app = flatpakInstance(locations_.procRoot, process.id().pid))
                    if (const auto it = byFlatpak.find(*app); it != byFlatpak.end()) index = it->second;
            if (!index)
                if (const auto it = byProgram.find(process.executable()); it != byProgram.end()) index = it->second;
            // A process that matches no listed app is left uncounted.
            if (index) ++audit.apps[*index].observedProcesses;
        }

    audit.date = Date::now();

    // Which listed app each launch file starts: the app with the same desktop id, else the Flatpak app it
    // names, else the non-Flatpak app whose program it runs (every Flatpak app's program is the same
    // "flatpak" launcher, so that says nothing about which app).
    for (auto& file : launchFiles) {
        std::optional<std::size_t> index;
        // Units carry an empty id, which must not count as a match, so the result of the lookup is
        // used only for a non-empty one.
        if (const auto it = byDesktopID.find(file.desktopID); !file.desktopID.empty() && it != byDesktopID.end())
            index = it->second;
        if (const auto it = byFlatpak.find(file.flatpak); !index && !file.flatpak.empty() && it != byFlatpak.end())
            index = it->second;
        // An entry that names a Flatpak app which isn't listed stops here and goes to the other
        // items, as its program would be the shared launcher.
        if (!index && file.flatpak.empty() && file.item.executable)
            if (const auto it = byProgram.find(resolvedPath(*file.item.executable)); it != byProgram.end())
                index = it->second;
        if (index) {
            file.item.appPath = audit.apps[*index].path;
            // The app gets its own copy, made after the path is set so that the copy carries it
            // too.
            audit.apps[*index].startupItems.push_back(file.item);
        } else {
            audit.otherStartupItems.push_back(std::move(file.item));
        }
    }

    // Sorting breaks the link between positions and the maps above, so nothing may use an index
    // after this. A stable sort keeps apps with equal names in the order they were found.
    std::stable_sort(audit.apps.begin(), audit.apps.end(),
                     [](const auto& a, const auto& b) { return localizedStandardLess(a.name, b.name); });
    std::stable_sort(audit.otherStartupItems.begin(), audit.otherStartupItems.end(),
                     [](const auto& a, const auto& b) { return localizedStandardLess(a.label, b.label); });

    // Counts the apps that were listed, not the entries that were hidden, skipped or unreadable.
    audit.checkedApps = static_cast<int>(audit.apps.size());
    return audit;
}

} // namespace pv
