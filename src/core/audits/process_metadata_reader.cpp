#include "audits/process_metadata_reader.hpp"

#include "audits/unit_file_link.hpp"
#include "common/descriptor_io.hpp"
#include "common/path_name.hpp"
#include "common/text.hpp"
#include "common/user_folders.hpp"
#include "process/app_unit.hpp"
#include "process/script_interpreter.hpp"
#include "pv_proc_reader.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <unordered_set>
#include <vector>

namespace pv {
namespace {

constexpr std::string_view serviceSuffix = ".service";
constexpr std::string_view entrySuffix = ".desktop";

// "y@.service" for the instance "y@a.service"; nothing for a unit that is no instance.
std::optional<std::string> templateOf(std::string_view unit) {
    const auto at = unit.find('@');
    if (at == std::string_view::npos || !unit.ends_with(serviceSuffix) ||
        at + 1 + serviceSuffix.size() > unit.size())
        return std::nullopt;
    if (at + serviceSuffix.size() + 1 == unit.size()) return std::nullopt; // already the template
    return std::string(unit.substr(0, at + 1)) + std::string(serviceSuffix);
}

// Whether a launch file that starts a script interpreter hands it the script the process runs: none when it
// runs code of the command line, an absolute one by the file it resolves to, a relative one (whose folder the
// launch file does not say) as written. Any other program runs what it runs.
bool sameScript(const StartupAuditItem& item, const ProcessMetadataReader::Running& process) {
    if (ScriptInterpreter::family(text::lowercased(lastPathComponent(*item.executable))) ==
        ScriptInterpreter::Family::none)
        return true;
    if (!item.script) return !process.script;
    if (item.script->starts_with('/'))
        return process.scriptPath && resolvedPath(*item.script) == *process.scriptPath;
    return process.script == item.script;
}

// A path with its links resolved, or where it leads nowhere, with "." and ".." worked out in the text.
std::string normalPath(const std::string& path) {
    std::string resolved = resolvedPath(path);
    if (resolved == path) resolved = std::filesystem::path(path).lexically_normal().string();
    return resolved;
}

bool samePath(const std::string& program, const std::string& wanted) {
    return program == wanted || resolvedPath(program) == wanted;
}

} // namespace

ProcessMetadataReader::ProcessMetadataReader()
    : ProcessMetadataReader(AppAccessAuditReader::Locations::forCurrentUser(), UserFolders::home()) {}

ProcessMetadataReader::ProcessMetadataReader(AppAccessAuditReader::Locations locations, std::string home)
    : reader_(std::move(locations)), home_(std::move(home)) {}

ProcessMetadataReader::Running ProcessMetadataReader::running(const LiveProcess& process) const {
    Running out{process.executable(), std::nullopt, std::nullopt, std::nullopt};
    const native::ProcReader proc(reader_.locations().procRoot, false);
    if (!proc.hasBootTime()) return out;
    const Descriptor folder(proc.openProcess(process.id().pid));
    if (folder.get() < 0) return out;
    // Everything below is read through this descriptor, which can never reach a later process of the same id;
    // the start time shows it is not an earlier one either.
    std::string buffer(native::statCapacity, '\0');
    ssize_t n = native::readFileAt(folder.get(), "stat", buffer.data(), buffer.size());
    native::StatFields stat;
    if (n <= 0 || !native::parseStat(std::string_view(buffer.data(), static_cast<std::size_t>(n)), stat) ||
        proc.startMicros(stat.startTicks) != process.id().started)
        return out;

    buffer.assign(native::cmdlineCapacity, '\0');
    n = native::readFileAt(folder.get(), "cmdline", buffer.data(), buffer.size());
    if (n > 0) {
        auto arguments =
            AgentIdentity::commandLineArguments(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        // A command line longer than what was read ends in a cut argument.
        if (static_cast<std::size_t>(n) == buffer.size() && !arguments.empty()) arguments.pop_back();
        const auto family = ScriptInterpreter::family(text::lowercased(lastPathComponent(out.executable)));
        if (const auto script = ScriptInterpreter::scriptFile(family, arguments)) {
            out.script = std::string(*script);
            std::string path = *out.script;
            if (!path.starts_with('/')) {
                char cwd[PATH_MAX];
                const std::string_view folderPath = native::readLinkAt(folder.get(), "cwd", cwd, sizeof cwd);
                if (folderPath.starts_with('/')) path = std::string(folderPath) + "/" + path;
            }
            if (path.starts_with('/')) out.scriptPath = normalPath(path);
        }
    }

    buffer.assign(AppUnit::maximumTextBytes + 1, '\0');
    n = native::readFileAt(folder.get(), "cgroup", buffer.data(), buffer.size());
    if (n > 0) out.service = AppUnit::serviceOf(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    return out;
}

ProcessMetadata ProcessMetadataReader::inspect(const LiveProcess& process, std::stop_token stop) {
    return inspect(running(process), std::move(stop));
}

ProcessMetadata ProcessMetadataReader::inspect(const Running& process, std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    const auto start = std::chrono::steady_clock::now();
    ProcessMetadata result;
    // The items' running flag plays no part here: the panel states the process runs.
    const std::unordered_set<std::string> noLive;
    const std::string& wanted = process.executable;
    const std::optional<std::string> unitTemplate =
        process.service ? templateOf(*process.service) : std::nullopt;
    const std::optional<std::string> autostartEntry =
        process.service ? AppUnit::autostartEntryId(*process.service) : std::nullopt;
    // systemd loads the first file of a unit's name in its folder order, and a unit's own name before its
    // template's; the desktop reads the first autostart entry of a name.
    bool unitFound = false, templateFound = false, entryFound = false;
    std::optional<std::size_t> templatePolicy;
    int visited = 0;
    // Where an alias of a folder of each scope may lead.
    const std::vector<std::string> systemUnits = reader_.unitSearchFolders(StartupAuditItem::Scope::system, home_);
    const std::vector<std::string> userUnits = reader_.unitSearchFolders(StartupAuditItem::Scope::user, home_);

    for (const auto& folder : reader_.launchFoldersWithPackageUnits(home_)) {
        if (stop.stop_requested() || visited >= maxVisited) {
            result.limited = true;
            break;
        }
        result.folders.push_back(folder.path);
        bool over = false;
        const auto listed =
            AppAccessAuditReader::entries(folder.path, result.skipped, maxVisited - visited, &over);
        if (over) result.limited = true;
        const bool units = folder.kind == AppAccessAuditReader::LaunchFolderKind::units;
        for (const auto& path : listed) {
            ++visited;
            if (stop.stop_requested() || result.checked >= maxChecked) {
                result.limited = true;
                break;
            }
            if (!AppAccessAuditReader::isLaunchFile(folder, path)) continue;
            ++result.checked;
            UnitFileLink link{UnitFileLink::Kind::file, path};
            if (units)
                link = UnitFileLink::resolve(path, folder.scope == StartupAuditItem::Scope::system ? systemUnits
                                                                                                   : userUnits);
            if (link.kind == UnitFileLink::Kind::masked) {
                ++result.masked;
                continue;
            }
            const auto reading = link.kind == UnitFileLink::Kind::unresolved
                                     ? std::nullopt
                                     : reader_.readLaunchFile(folder, path, noLive, link.target);
            if (!reading) {
                ++result.skipped;
                continue;
            }
            const StartupAuditItem& item = reading->item;
            const std::string_view name = lastPathComponent(path);
            // The unit an alias names is the one its links end at.
            const std::string_view aliased =
                link.kind == UnitFileLink::Kind::alias ? lastPathComponent(link.target) : std::string_view();
            std::string_view match;
            bool isTemplate = false;
            if (units && process.service && name == *process.service && !unitFound) {
                unitFound = true;
                match = matchUnit;
            } else if (units && unitTemplate && name == *unitTemplate && !templateFound) {
                templateFound = isTemplate = true;
                match = matchUnit;
            } else if (!aliased.empty() && aliased != name &&
                       ((process.service && aliased == *process.service) || (unitTemplate && aliased == *unitTemplate))) {
                match = matchAlias;
            } else if (!units && autostartEntry && !entryFound && name.ends_with(entrySuffix) &&
                       name.substr(0, name.size() - entrySuffix.size()) == *autostartEntry) {
                entryFound = true;
                match = matchAutostartUnit;
            } else if (!wanted.empty() && item.executable && samePath(*item.executable, wanted) &&
                       sameScript(item, process)) {
                match = matchExecutable;
            } else if (process.scriptPath && item.executable &&
                       samePath(*item.executable, *process.scriptPath)) {
                match = matchScript;
            }
            if (match.empty()) continue;
            if (isTemplate) templatePolicy = result.policies.size();
            result.policies.push_back(
                {item.source, item.context, item.launch, item.keepAlive, std::string(match)});
        }
        if (result.limited) break;
    }
    // systemd runs the unit's own file, where there is one, rather than its template.
    if (unitFound && templatePolicy)
        result.policies.erase(result.policies.begin() + static_cast<std::ptrdiff_t>(*templatePolicy));

    result.date = Date::now();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace pv
