#pragma once

#include "process/agent_identity.hpp"
#include "process/listening_port.hpp"
#include "process/process_catalog.hpp"
#include "process/process_identity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// One sampled process. A plain value; the coding-agent label, catalogue entry and owning application are
// derived once from the executable and name (and, by a sampler, a script interpreter's argument list) at
// construction, and only the socket list may change later.
class LiveProcess {
public:
    static constexpr std::string_view restrictionOtherUser = "System or another user's process";
    static constexpr std::string_view restrictionSelf = "PulseVorix is monitoring this process";
    static constexpr std::string_view restrictionProtected = "Protected system process";

    // What named the application of a process found through its desktop entry rather than a bundle path.
    enum class AppSource { unit, flatpak };

    // What is derived from the executable and the name: the coding-agent label, the catalogue entry and
    // the owning application. A sampler that reads the same program pass after pass derives them once.
    struct Labels {
        std::optional<std::string> agent;
        std::optional<ProcessCatalog::Entry> catalog;
        // The owning application: a bundle that contains the executable, or the desktop entry of the
        // application unit or Flatpak instance the process runs in (see AppUnit); with the entry's Name= and
        // Icon= (a theme icon name or a picture's path) when it gives them.
        std::optional<std::string> appPath;
        std::optional<std::string> appName;
        std::optional<std::string> appIcon;
        // For an application named by its desktop entry: the entry's desktop id, and whether the systemd app
        // unit or the Flatpak instance record of the process named it. Nothing for a bundle path.
        std::optional<std::string> appId;
        std::optional<AppSource> appSource;

        static Labels of(std::string_view executable, std::string_view name);
        // The same for a process whose argument list can be read: a script interpreter's agent label then
        // comes from the script it runs (AgentIdentity::processLabel).
        static Labels of(std::string_view executable, std::string_view name,
                         const AgentIdentity::ArgumentReader& arguments);
        friend bool operator==(const Labels&, const Labels&) = default;
    };

    // An empty name becomes "Process <pid>"; the ports are de-duplicated and ordered by their id text.
    LiveProcess(ProcessIdentity id, int32_t parent, uint32_t uid, std::string name, std::string executable,
                std::string directory, std::optional<double> cpu, uint64_t memory,
                bool hasControllingTerminal, bool isSuspended, std::vector<ListeningPort> ports,
                bool portsIncomplete, std::optional<uint64_t> footprint,
                std::optional<uint64_t> diskReadBytes, std::optional<uint64_t> diskWrittenBytes);
    // The same with the labels derived before by Labels::of for this executable and name.
    LiveProcess(ProcessIdentity id, int32_t parent, uint32_t uid, std::string name, std::string executable,
                std::string directory, std::optional<double> cpu, uint64_t memory,
                bool hasControllingTerminal, bool isSuspended, std::vector<ListeningPort> ports,
                bool portsIncomplete, std::optional<uint64_t> footprint,
                std::optional<uint64_t> diskReadBytes, std::optional<uint64_t> diskWrittenBytes,
                Labels labels);

    const ProcessIdentity& id() const { return id_; }
    int32_t parent() const { return parent_; }
    uint32_t uid() const { return uid_; }
    const std::string& name() const { return name_; }
    // The executable's path and the working folder as the bytes that name them, which need not be valid
    // UTF-8 and may hold control or direction characters: clean them (ProcessTexts) wherever they are shown.
    const std::string& executable() const { return executable_; }
    const std::string& directory() const { return directory_; }
    bool isSuspended() const { return isSuspended_; }
    bool hasControllingTerminal() const { return hasControllingTerminal_; }
    const std::optional<double>& cpu() const { return cpu_; }
    uint64_t memory() const { return memory_; }
    const std::optional<uint64_t>& footprint() const { return footprint_; }
    const std::optional<uint64_t>& diskReadBytes() const { return diskReadBytes_; }
    const std::optional<uint64_t>& diskWrittenBytes() const { return diskWrittenBytes_; }
    const std::vector<ListeningPort>& ports() const { return ports_; }
    bool portsIncomplete() const { return portsIncomplete_; }
    const std::optional<std::string>& agent() const { return agent_; }
    const std::optional<ProcessCatalog::Entry>& catalog() const { return catalog_; }
    const std::optional<std::string>& appPath() const { return appPath_; }
    const std::optional<std::string>& appName() const { return appName_; }
    const std::optional<std::string>& appIcon() const { return appIcon_; }
    const std::optional<std::string>& appId() const { return appId_; }
    const std::optional<AppSource>& appSource() const { return appSource_; }
    // The process belongs to an application the desktop runs as a whole: named through its app unit or
    // Flatpak instance, so every process of that application and user is part of it, whatever its parent.
    bool inDesktopApp() const { return appPath_.has_value() && appSource_.has_value(); }
    // The name the owning application is shown by: its own name where it gives one, else the one its path
    // gives (ProcessUnderstanding::appDisplayName). Only for a process with an application path.
    std::string appDisplayName() const;
    // The labels this process was made with.
    Labels labels() const { return Labels{agent_, catalog_, appPath_, appName_, appIcon_, appId_, appSource_}; }

    // De-duplicates and orders by id text, like the constructor.
    void setPorts(std::vector<ListeningPort> ports);
    void setPortsIncomplete(bool incomplete) { portsIncomplete_ = incomplete; }

    // The process runs under the current user's real user id.
    bool isUserProcess() const;

    // Why the monitor refuses to stop this process, or nothing when it may be stopped.
    std::optional<std::string_view> stopRestriction() const;

    friend bool operator==(const LiveProcess&, const LiveProcess&) = default;

private:
    ProcessIdentity id_;
    int32_t parent_ = 0;
    uint32_t uid_ = 0;
    std::string name_;
    std::string executable_;
    std::string directory_;
    bool isSuspended_ = false;
    bool hasControllingTerminal_ = false;
    std::optional<double> cpu_;
    uint64_t memory_ = 0;
    std::optional<uint64_t> footprint_;
    std::optional<uint64_t> diskReadBytes_;
    std::optional<uint64_t> diskWrittenBytes_;
    std::vector<ListeningPort> ports_;
    bool portsIncomplete_ = false;
    std::optional<std::string> agent_;
    std::optional<ProcessCatalog::Entry> catalog_;
    std::optional<std::string> appPath_;
    std::optional<std::string> appName_;
    std::optional<std::string> appIcon_;
    std::optional<std::string> appId_;
    std::optional<AppSource> appSource_;
};

// Ports without duplicates, ordered by their id text ascending.
std::vector<ListeningPort> normalisedPorts(std::vector<ListeningPort> ports);

} // namespace pv
