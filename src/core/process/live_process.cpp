/*
 * Builds the value that describes one sampled process and answers questions about it. Both
 * constructors end in the one that takes labels, which stores the fields and passes the sockets
 * through normalisedPorts. setPorts goes the same way, so the stored list keeps one order and
 * equality of two processes can compare it element by element. The application name and the stop
 * decision are worked out from the stored fields on request.
 */
#include "process/live_process.hpp"

#include "common/text.hpp"
#include "process/agent_identity.hpp"
#include "process/process_understanding.hpp"
#include "pv_proc_reader.hpp"

#include <algorithm>
#include <unistd.h>

namespace pv {

std::vector<ListeningPort> normalisedPorts(std::vector<ListeningPort> ports) {
    if (ports.size() < 2) return ports;
    std::vector<std::pair<std::string, ListeningPort>> keyed;
    keyed.reserve(ports.size());
    for (auto& port : ports)
        keyed.emplace_back(port.id(), std::move(port));
    // Sorting on keys built beforehand formats each id once instead of at every comparison.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ListeningPort> out;
    out.reserve(keyed.size());
    // Whole records are compared, not keys: the id leaves out the loopback flag, so two ports that
    // differ in nothing else both stay.
    for (auto& [key, port] : keyed)
        if (std::find(out.begin(), out.end(), port) == out.end()) out.push_back(std::move(port));
    return out;
}

LiveProcess::Labels LiveProcess::Labels::of(std::string_view executable, std::string_view name) {
    return of(executable, name, {});
}

LiveProcess::Labels LiveProcess::Labels::of(std::string_view executable, std::string_view name,
                                            const AgentIdentity::ArgumentReader& arguments) {
    // The four empty values are the name, icon, id and source of a desktop entry, so
    // inDesktopApp() is false with these labels alone.
    return Labels{AgentIdentity::processLabel(executable, name, arguments), ProcessCatalog::match(executable),
                  ProcessUnderstanding::appPath(executable), std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt};
}

LiveProcess::LiveProcess(ProcessIdentity id, int32_t parent, uint32_t uid, std::string name,
                         std::string executable, std::string directory, std::optional<double> cpu,
                         uint64_t memory, bool hasControllingTerminal, bool isSuspended,
                         std::vector<ListeningPort> ports, bool portsIncomplete,
                         std::optional<uint64_t> footprint, std::optional<uint64_t> diskReadBytes,
                         std::optional<uint64_t> diskWrittenBytes)
    : LiveProcess(id, parent, uid, std::move(name), std::move(executable), std::move(directory), cpu, memory,
                  hasControllingTerminal, isSuspended, std::move(ports), portsIncomplete, footprint,
                  diskReadBytes, diskWrittenBytes, Labels{}) {
    // Derived from the members because the parameters have been moved from by now. The remaining
    // label fields stay empty, as Labels::of leaves them.
    Labels labels = Labels::of(executable_, name_);
    agent_ = std::move(labels.agent);
    catalog_ = labels.catalog;
    appPath_ = std::move(labels.appPath);
}

LiveProcess::LiveProcess(ProcessIdentity id, int32_t parent, uint32_t uid, std::string name,
                         std::string executable, std::string directory, std::optional<double> cpu,
                         uint64_t memory, bool hasControllingTerminal, bool isSuspended,
                         std::vector<ListeningPort> ports, bool portsIncomplete,
                         std::optional<uint64_t> footprint, std::optional<uint64_t> diskReadBytes,
                         std::optional<uint64_t> diskWrittenBytes, Labels labels)
    : id_(id), parent_(parent), uid_(uid), name_(std::move(name)), executable_(std::move(executable)),
      directory_(std::move(directory)), isSuspended_(isSuspended),
      hasControllingTerminal_(hasControllingTerminal), cpu_(cpu), memory_(memory), footprint_(footprint),
      diskReadBytes_(diskReadBytes), diskWrittenBytes_(diskWrittenBytes),
      ports_(normalisedPorts(std::move(ports))), portsIncomplete_(portsIncomplete),
      agent_(std::move(labels.agent)), catalog_(labels.catalog), appPath_(std::move(labels.appPath)),
      appName_(std::move(labels.appName)), appIcon_(std::move(labels.appIcon)),
      appId_(std::move(labels.appId)), appSource_(labels.appSource) {}

std::string LiveProcess::appDisplayName() const {
    if (appName_ && !appName_->empty()) return *appName_;
    // The path is kept as the bytes that name the folder; the name read from it is shown.
    return appPath_ ? text::shownText(ProcessUnderstanding::appDisplayName(*appPath_)) : std::string();
}

void LiveProcess::setPorts(std::vector<ListeningPort> ports) {
    ports_ = normalisedPorts(std::move(ports));
}

bool LiveProcess::isUserProcess() const {
    // Asked for every row of every page; the monitor never changes its own user, so one system call will do.
    static const uid_t currentUser = getuid();
    return uid_ == currentUser;
}

std::optional<std::string_view> LiveProcess::stopRestriction() const {
    // The order decides which reason is given: process 1 gets this one even when the monitor runs
    // as root.
    if (id_.pid < 2 || !isUserProcess()) return restrictionOtherUser;
    if (id_.pid == getpid()) return restrictionSelf;
    // An unknown executable counts as protected, since it can't be checked.
    if (executable_.empty() || native::isProtectedExecutable(executable_)) return restrictionProtected;
    return std::nullopt;
}

} // namespace pv
