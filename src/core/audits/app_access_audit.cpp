#include "audits/app_access_audit.hpp"

#include "audits/app_access_texts.hpp"
#include "common/path_name.hpp"
#include "common/text.hpp"
#include "common/text_order.hpp"
#include "knowledge/process_metadata_reader.hpp"
#include "process/process_understanding.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>

#include <dirent.h>
#include <sys/stat.h>

namespace pv {

namespace texts = app_access_texts;

namespace {

// The file name without its extension, where a leading dot only marks a hidden file.
std::string withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

bool hasParentComponent(std::string_view path) {
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return true;
        if (slash == std::string_view::npos) return false;
        rest.remove_prefix(slash + 1);
    }
}

const PropertyList* member(const PropertyList::Dictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

const std::string* textMember(const PropertyList::Dictionary& dictionary, std::string_view key) {
    const PropertyList* value = member(dictionary, key);
    return value == nullptr ? nullptr : value->as<std::string>();
}

// The top-level dictionary of a property list read without following links, or nothing.
std::optional<PropertyList> readDictionary(const std::string& path) {
    const auto bytes = ProcessMetadataReader::readRegularFile(path);
    if (!bytes) return std::nullopt;
    auto plist = PropertyList::parse(*bytes);
    if (!plist || plist->as<PropertyList::Dictionary>() == nullptr) return std::nullopt;
    return plist;
}

std::string underRoot(std::string_view root, std::string_view folder) {
    while (root.ends_with('/'))
        root.remove_suffix(1);
    return std::string(root) + std::string(folder);
}

struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

std::vector<std::string> AppAccessAuditItem::reviewCues() const {
    std::vector<std::string> cues;
    if (!startupItems.empty()) cues.emplace_back(texts::cueStartupFile);
    if (!declaredRequests.empty()) {
        std::string cue(texts::cueMayRequestPrefix);
        cue += declaredRequests[0];
        if (declaredRequests.size() > 1) cue += ", " + declaredRequests[1];
        if (declaredRequests.size() > 2) cue += " +" + std::to_string(declaredRequests.size() - 2);
        cues.push_back(std::move(cue));
    }
    return cues;
}

AppAccessAuditReader::AppAccessAuditReader(std::string systemRoot) : systemRoot_(std::move(systemRoot)) {}

std::vector<std::string> AppAccessAuditReader::entries(const std::string& folder, int& unavailable) {
    struct stat status {};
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
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                ++unavailable;
                return {};
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return textOrderLess(a, b); });
    for (auto& name : names)
        name = folder + "/" + name;
    return names;
}

std::optional<bool> AppAccessAuditReader::boolean(const PropertyList* value) {
    if (value == nullptr) return std::nullopt;
    if (const bool* b = value->as<bool>()) return *b;
    return std::nullopt;
}

StartupAuditItem AppAccessAuditReader::startupItem(const PropertyList::Dictionary& plist,
                                                   const std::string& source, std::string_view context,
                                                   const std::unordered_set<std::string>& liveExecutables) {
    StartupAuditItem item;
    item.id = source;
    item.source = source;
    item.context = std::string(context);

    std::optional<std::string> candidate;
    if (const std::string* program = textMember(plist, "Program")) {
        candidate = *program;
    } else if (const PropertyList* arguments = member(plist, "ProgramArguments")) {
        if (const auto* list = arguments->as<PropertyList::Array>(); list != nullptr && !list->empty()) {
            const bool allText = std::all_of(list->begin(), list->end(),
                                             [](const PropertyList& v) { return v.as<std::string>() != nullptr; });
            if (allText) candidate = *list->front().as<std::string>();
        }
    }
    if (candidate && candidate->starts_with('/') && !hasParentComponent(*candidate)) {
        item.executable = std::move(candidate);
        item.appPath = ProcessUnderstanding::appPath(*item.executable);
    }

    const std::string* label = textMember(plist, "Label");
    const std::string_view trimmedLabel = label != nullptr ? text::trimmed(*label) : std::string_view();
    item.label = trimmedLabel.empty() ? withoutExtension(lastPathComponent(source)) : std::string(trimmedLabel);

    if (boolean(member(plist, "Disabled")) == true)
        item.launch = std::string(texts::launchDisabled);
    else if (boolean(member(plist, "RunAtLoad")) == true)
        item.launch = std::string(texts::launchRunAtLoad);
    else
        item.launch = std::string(texts::launchUnknown);

    const PropertyList* keepAlive = member(plist, "KeepAlive");
    if (boolean(keepAlive) == true)
        item.keepAlive = std::string(texts::keepAliveAlways);
    else if (keepAlive != nullptr && keepAlive->as<PropertyList::Dictionary>() != nullptr)
        item.keepAlive = std::string(texts::keepAliveConditional);
    else
        item.keepAlive = std::string(texts::keepAliveNone);

    item.observedRunning = item.executable && liveExecutables.contains(*item.executable);
    return item;
}

std::vector<std::string> AppAccessAuditReader::declaredRequests(const PropertyList::Dictionary& info) {
    std::vector<std::string> areas;
    for (const auto& [key, area] : texts::usageDescriptionAreas) {
        const std::string* description = textMember(info, key);
        if (description == nullptr || description->empty()) continue;
        if (std::find(areas.begin(), areas.end(), area) == areas.end()) areas.emplace_back(area);
    }
    std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return textOrderLess(a, b); });
    return areas;
}

AppAccessAudit AppAccessAuditReader::scan(std::string_view home, std::span<const LiveProcess> processes,
                                          bool liveSampleAvailable, std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    AppAccessAudit audit;
    audit.liveSampleAvailable = liveSampleAvailable;
    int examined = 0;

    std::unordered_set<std::string> liveExecutables;
    for (const auto& process : processes)
        liveExecutables.insert(process.executable());

    // Launch files.
    const std::string homeFolder(home);
    const std::pair<std::string, std::string_view> launchFolders[] = {
        {homeFolder + "/Library/LaunchAgents", texts::contextUserAgent},
        {underRoot(systemRoot_, "/Library/LaunchAgents"), texts::contextAllUserAgent},
        {underRoot(systemRoot_, "/Library/LaunchDaemons"), texts::contextSystemDaemon},
    };
    std::vector<StartupAuditItem> launchItems;
    for (const auto& [folder, context] : launchFolders) {
        if (stop.stop_requested()) {
            audit.limited = true;
            break;
        }
        for (const auto& path : entries(folder, audit.unavailable)) {
            // Every entry counts toward the budget, and a 513th read is never tried: the phase ends as
            // soon as an entry follows the 512th read.
            if (++examined > maxExaminedEntries || audit.checkedStartupFiles >= maxStartupFilesRead) {
                audit.limited = true;
                break;
            }
            if (!path.ends_with(".plist")) continue;
            ++audit.checkedStartupFiles;
            const auto plist = readDictionary(path);
            if (!plist) {
                ++audit.unavailable;
                continue;
            }
            launchItems.push_back(startupItem(*plist->as<PropertyList::Dictionary>(), path, context,
                                              liveExecutables));
        }
        if (audit.limited) break;
    }

    // Processes running inside each application bundle.
    std::unordered_map<std::string, int> liveCounts;
    for (const auto& process : processes)
        if (auto bundle = ProcessUnderstanding::appPath(process.executable())) ++liveCounts[*bundle];

    // Applications. A launch-file phase that ended at a budget still lets the system's folder be listed
    // within the shared entry budget, but never the home folder's.
    const std::string appFolders[] = {underRoot(systemRoot_, "/Applications"), homeFolder + "/Applications"};
    std::unordered_set<std::string> seen;
    for (const auto& folder : appFolders) {
        if (stop.stop_requested()) {
            audit.limited = true;
            break;
        }
        for (const auto& path : entries(folder, audit.unavailable)) {
            if (!path.ends_with(".app")) continue;
            if (examined + 1 > maxExaminedEntries || audit.apps.size() >= static_cast<std::size_t>(maxAppsListed)) {
                audit.limited = true;
                break;
            }
            ++examined;
            if (!seen.insert(path).second) continue;
            const auto plist = readDictionary(path + "/Contents/Info.plist");
            if (!plist) {
                ++audit.unavailable;
                continue;
            }
            const auto& info = *plist->as<PropertyList::Dictionary>();
            AppAccessAuditItem app;
            if (const std::string* display = textMember(info, "CFBundleDisplayName"))
                app.name = *display;
            else if (const std::string* name = textMember(info, "CFBundleName"))
                app.name = *name;
            else
                app.name = withoutExtension(lastPathComponent(path));
            app.path = path;
            if (const std::string* identifier = textMember(info, "CFBundleIdentifier")) app.bundleID = *identifier;
            app.declaredRequests = declaredRequests(info);
            if (const auto it = liveCounts.find(path); it != liveCounts.end()) app.observedProcesses = it->second;
            for (const auto& item : launchItems)
                if (item.appPath == path) app.startupItems.push_back(item);
            audit.apps.push_back(std::move(app));
        }
        if (audit.limited) break;
    }

    audit.date = Date::now();

    std::stable_sort(audit.apps.begin(), audit.apps.end(),
                     [](const auto& a, const auto& b) { return localizedStandardLess(a.name, b.name); });
    std::unordered_set<std::string> listed;
    for (const auto& app : audit.apps)
        listed.insert(app.path);
    for (auto& item : launchItems)
        if (!item.appPath || !listed.contains(*item.appPath)) audit.otherStartupItems.push_back(std::move(item));
    std::stable_sort(audit.otherStartupItems.begin(), audit.otherStartupItems.end(),
                     [](const auto& a, const auto& b) { return localizedStandardLess(a.label, b.label); });

    audit.checkedApps = static_cast<int>(audit.apps.size());
    return audit;
}

} // namespace pv
