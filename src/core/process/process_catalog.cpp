#include "process/process_catalog.hpp"

#include <array>
#include <fmt/format.h>
#include <unordered_map>

namespace pv {
namespace {

constexpr std::array<ProcessCatalog::Entry, 37> rows = {{
    {"cfprefsd", "Provides the preferences service apps use to read and save settings.", "App settings"},
    {"distnoted", "Distributes notifications between processes.", "System communication"},
    {"coreaudiod", "Provides Core Audio services used by macOS audio features.", "Audio"},
    {"launchd", "Manages system and user services, including launching jobs when requested.",
     "Service manager"},
    {"WindowServer", "Manages windows, combines their visual content and routes input events.",
     "Display and input"},
    {"mds", "Provides file metadata services used by Spotlight and other clients.", "Search"},
    {"mdworker", "Scans and indexes file metadata for Spotlight when files or mounted volumes change.",
     "Search indexing"},
    {"trustd", "Evaluates certificate trust for other processes.", "Certificate trust"},
    {"secd", "Controls access to keychain items and changes to those items.", "Keychain"},
    {"amfid", "Checks the integrity of files that run on the system.", "Code integrity"},
    {"syspolicyd", "Evaluates system policy for software installation, loading and execution.",
     "Software policy"},
    {"notifyd", "Provides the macOS notification service used for communication between components.",
     "System communication"},
    {"nsurlsessiond", "Performs background URL-session tasks on behalf of apps.", "Background transfers"},
    {"mDNSResponder", "Resolves DNS names and discovers network services using Bonjour.",
     "Network discovery"},
    {"configd", "Maintains system configuration state and notifies apps when it changes.",
     "System configuration"},
    {"networkserviceproxy", "Manages proxy configuration and communication for Apple system services.",
     "System networking"},
    {"apsd", "Supports Apple Push Notification delivery.", "Push notifications"},
    {"cloudd", "Provides the system service behind CloudKit features.", "CloudKit"},
    {"bird", "Supports the Documents in the Cloud feature.", "Cloud documents"},
    {"photolibraryd", "Handles requests involving the photo library.", "Photo library"},
    {"photoanalysisd", "Analyzes photo libraries in the background for People, Memories and visual search.",
     "Photo analysis"},
    {"fileproviderd", "Coordinates file-provider extensions, file enumeration and property lookup.",
     "File providers"},
    {"sharedfilelistd",
     "Manages recent and favorite documents, apps and volumes, including Finder sidebar lists.",
     "Recent items"},
    {"sharingd", "Supports AirDrop, Handoff, Instant Hotspot and access to shared computers.",
     "Sharing and continuity"},
    {"rapportd", "Supports call handoff and communication features between Apple devices.",
     "Device continuity"},
    {"softwareupdated", "Runs macOS software-update work.", "Software updates"},
    {"installd", "Performs system package-installation work.", "Package installation"},
    {"lsd", "Provides services for the CoreServices frameworks. Apple's manual says not to terminate it.",
     "CoreServices"},
    {"pkd", "Manages and supervises PlugInKit plug-in services.", "App plug-ins"},
    {"runningboardd",
     "Manages process assertions that keep apps and services in the required operating state.",
     "Process lifecycle"},
    {"logd", "Collects and manages unified logging data from apps and system services.", "System logging"},
    {"diskarbitrationd", "Coordinates disk appearance, filesystem mounting and access by clients.",
     "Disks and mounting"},
    {"opendirectoryd",
     "Provides access to local and remote directory information, including users and groups.",
     "Users and directories"},
    {"backgroundtaskmanagementd", "Manages background and login items and their user-approval policy.",
     "Background items"},
    {"intelligenceplatformd", "Builds and serves an on-device knowledge graph for operating-system features.",
     "On-device intelligence"},
    {"intelligenceflowd", "Coordinates sessions, communication and state for intelligence services.",
     "Intelligence sessions"},
    {"modelmanagerd", "Manages machine-learning models and requests to run them.", "Machine-learning models"},
}};

// Tested in this order, as plain text prefixes of the raw path.
constexpr std::array<std::string_view, 4> systemPrefixes = {"/System/Library/", "/usr/libexec/", "/usr/sbin/",
                                                            "/sbin/"};

// Built once on first use (thread-safe static initialisation) and never changed.
const std::unordered_map<std::string_view, const ProcessCatalog::Entry*>& byName() {
    static const auto table = [] {
        std::unordered_map<std::string_view, const ProcessCatalog::Entry*> map;
        for (const auto& row : rows)
            map.emplace(row.name, &row);
        return map;
    }();
    return table;
}

} // namespace

std::string ProcessCatalog::Entry::source() const {
    return fmt::format("macOS {}(8) \u00B7 catalog v2", name);
}

std::span<const ProcessCatalog::Entry> ProcessCatalog::entries() {
    return rows;
}

std::optional<ProcessCatalog::Entry> ProcessCatalog::match(std::string_view executable) {
    // One pass over the components (empty ones dropped): refuse ".." and "." and remember the last.
    std::string_view last;
    bool dotDot = false, dot = false;
    std::string_view rest = executable;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        if (component.empty()) continue;
        if (component == "..") dotDot = true;
        if (component == ".") dot = true;
        last = component;
    }
    if (dotDot || dot) return std::nullopt;

    bool underSystem = false;
    for (const auto prefix : systemPrefixes)
        if (executable.starts_with(prefix)) {
            underSystem = true;
            break;
        }
    if (!underSystem || last.empty()) return std::nullopt;

    const auto& table = byName();
    const auto it = table.find(last);
    if (it == table.end()) return std::nullopt;
    return *it->second;
}

} // namespace pv
