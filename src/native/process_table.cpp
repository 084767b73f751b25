#include "pv_process_table.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv::native {
namespace {

// Bounds of the texts kept per instance, the same as those of the C process record.
constexpr std::size_t pathCapacity = 4096;
constexpr std::size_t nameCapacity = 256;

// Descriptors one kept instance may hold: its folder, stat, and with resource usage also status, statm and
// io.
constexpr long slotsBasic = 2;
constexpr long slotsWithUsage = 5;
constexpr std::size_t statmCapacity = 256;

// Kept descriptors of every table of the program, against one budget.
std::atomic<long> keptInProgram{0};
std::atomic<long> budgetOverride{-1};

std::atomic<unsigned long> inheritedSoftLimit{RLIM_INFINITY};

long defaultBudget() {
    static const long value = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0L;
        if (limit.rlim_cur < limit.rlim_max) {
            inheritedSoftLimit.store(limit.rlim_cur);
            // A hard limit without bound cannot become the soft one; ask for a generous fixed figure then.
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        const long soft = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (rlim_t{1} << 30)
                              ? 1L << 30
                              : static_cast<long>(limit.rlim_cur);
        // The rest of the program (windows, stores, sockets, the shell probe) keeps a quarter, and never
        // less than 512, so sampling can never starve it of descriptors.
        const long reserve = std::max(512L, soft / 4);
        return soft > reserve ? soft - reserve : 0L;
    }();
    return value;
}

// A kept descriptor is read from the start with pread; without one the file is opened below the process
// folder, read and closed.
ssize_t readPart(int keptFd, int dirfd, const char* name, char* buffer, std::size_t capacity) {
    return keptFd >= 0 ? preadAll(keptFd, buffer, capacity) : readFileAt(dirfd, name, buffer, capacity);
}

void closeIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

unsigned long inheritedDescriptorLimit() {
    return inheritedSoftLimit.load();
}

struct ProcessTable::Entry {
    int32_t pid = 0;
    uint64_t startTicks = 0;
    uint64_t pass = 0;
    // Kept descriptors (-1 when not open) and the budget slots reserved for them.
    int dir = -1;
    int stat = -1;
    int status = -1;
    int statm = -1;
    int io = -1;
    long slots = 0;
    // The kernel refused io to this instance while it ran as this user; asked again only after a change.
    bool ioDenied = false;
    uint32_t ioDeniedUid = 0;
    bool textsRead = false;
    std::string shortName; // the kernel's name when the texts were read
    std::string link;      // the exe link as read then, suffix included
    std::string name;
    std::string path;

    bool kept() const { return dir >= 0; }
};

ProcessTable::ProcessTable(Options options) : reader_(&ProcReader::system()), options_(options) {
    realUid_ = getuid();
    statusBuffer_.resize(statusCapacity);
    cwd_.reserve(pathCapacity);
    defaultBudget();
}

ProcessTable::ProcessTable(std::string procRoot, bool live, Options options)
    : own_(std::make_unique<ProcReader>(std::move(procRoot), live)), reader_(own_.get()), options_(options) {
    realUid_ = getuid();
    statusBuffer_.resize(statusCapacity);
    cwd_.reserve(pathCapacity);
    if (live) defaultBudget();
}

ProcessTable::~ProcessTable() {
    for (auto& [pid, entry] : entries_)
        release(*entry);
}

long ProcessTable::descriptorBudget() {
    const long forced = budgetOverride.load();
    return forced >= 0 ? forced : defaultBudget();
}

void ProcessTable::setDescriptorBudgetForTesting(long budget) {
    budgetOverride.store(budget < 0 ? -1 : budget);
}

std::size_t ProcessTable::keptDescriptors() const {
    std::size_t count = 0;
    for (const auto& [pid, entry] : entries_)
        count += (entry->dir >= 0) + (entry->stat >= 0) + (entry->status >= 0) + (entry->statm >= 0) +
                 (entry->io >= 0);
    return count;
}

void ProcessTable::release(Entry& entry) {
    closeIfOpen(entry.dir);
    closeIfOpen(entry.stat);
    closeIfOpen(entry.status);
    closeIfOpen(entry.statm);
    closeIfOpen(entry.io);
    if (entry.slots > 0) keptInProgram.fetch_sub(entry.slots);
    entry.slots = 0;
}

bool ProcessTable::keepDescriptors(int dirfd, Entry& entry) {
    if (!reader_->live()) return false;
    const long slots = options_.resourceUsage ? slotsWithUsage : slotsBasic;
    const long budget = descriptorBudget();
    if (keptInProgram.fetch_add(slots) + slots > budget) {
        keptInProgram.fetch_sub(slots);
        return false;
    }
    entry.slots = slots;
    entry.stat = openBelow(dirfd, "stat");
    if (entry.stat < 0) {
        release(entry);
        return false;
    }
    entry.dir = dirfd;
    return true;
}

void ProcessTable::refreshTexts(int dirfd, Entry& entry, std::string_view shortName) {
    entry.textsRead = true;
    entry.shortName.assign(shortName);

    char link[pathCapacity];
    std::string_view path = readLinkAt(dirfd, "exe", link, sizeof link);
    entry.link.assign(path);
    // The kernel marks an executable that was replaced or removed on disk with a suffix.
    if (path.ends_with(deletedExecutableSuffix)) path.remove_suffix(deletedExecutableSuffix.size());
    entry.path.assign(path);

    // The kernel's name, or the completed one where the kernel cut it and it fits.
    std::string_view name = shortName.substr(0, nameCapacity - 1);
    char cmdline[cmdlineCapacity];
    const std::string_view full = completedName(dirfd, shortName, path, cmdline, sizeof cmdline);
    if (!full.empty() && full.size() < nameCapacity) name = full;
    entry.name.assign(name);
}

// The reading proper, through kept descriptors or through the open folder `dirfd`. Everything read by
// process id rather than through a descriptor of the instance (the processor clock) comes first, and stat
// comes last: when that final read still finds the instance, every earlier read was of it too, since an id
// cannot be reused while its process exists.
ProcessTable::Outcome ProcessTable::sample(Entry& entry, int dirfd, ProcessSample& out) {
    const bool live = reader_->live();
    const bool kept = entry.kept();

    uint64_t clockNanos = 0;
    const bool haveClock = live && processCpuNanos(entry.pid, clockNanos);

    // The effective user: on procfs the owner of the process folder is always the effective user id
    // (whatever the process's dumpable state), at the price of one fstat; a crafted tree says it in status.
    uint32_t uid = 0;
    bool statusRead = false;
    StatusFields status;
    bool statusCut = false;
    const auto readStatus = [&]() -> Outcome {
        if (kept && entry.status < 0) entry.status = openBelow(dirfd, "status");
        const ssize_t n =
            readPart(kept ? entry.status : -1, dirfd, "status", statusBuffer_.data(), statusBuffer_.size());
        if (n < 0 && errno == ESRCH) return Outcome::gone;
        if (n <= 0 || !parseStatus({statusBuffer_.data(), static_cast<std::size_t>(n)}, status))
            return Outcome::unreadable;
        statusCut = static_cast<std::size_t>(n) == statusBuffer_.size();
        statusRead = true;
        return Outcome::ok;
    };
    if (live) {
        struct stat folder {};
        if (fstat(dirfd, &folder) != 0) return Outcome::gone;
        uid = folder.st_uid;
    } else {
        if (const Outcome o = readStatus(); o != Outcome::ok) return o;
        uid = status.effectiveUid;
    }

    cwd_.clear();
    if (options_.workingDirectory && uid == realUid_) {
        char link[pathCapacity];
        cwd_.assign(readLinkAt(dirfd, "cwd", link, sizeof link));
    }

    out = ProcessSample{};
    if (options_.resourceUsage && !(entry.ioDenied && entry.ioDeniedUid == uid)) {
        char ioText[ioCapacity];
        ssize_t n;
        if (kept) {
            if (entry.io < 0) entry.io = openBelow(dirfd, "io");
            n = entry.io >= 0 ? preadAll(entry.io, ioText, sizeof ioText) : -1;
        } else {
            n = readFileAt(dirfd, "io", ioText, sizeof ioText);
        }
        if (n < 0 && errno == ESRCH) return Outcome::gone;
        if (n < 0 && (errno == EACCES || errno == EPERM)) {
            // Another user's process: the kernel shows its counters only to its owner.
            entry.ioDenied = true;
            entry.ioDeniedUid = uid;
            closeIfOpen(entry.io);
        }
        IoFields io;
        if (n > 0 && static_cast<std::size_t>(n) < sizeof ioText &&
            parseIo({ioText, static_cast<std::size_t>(n)}, io)) {
            // Footprint and disk counters go together, as one resource-usage reading. The footprint is
            // RssAnon + VmSwap; while the machine holds nothing in swap, VmSwap is 0 for every process and
            // the anonymous memory comes from statm, which costs a fraction of status.
            uint64_t footprint = 0;
            bool haveFootprint = false;
            if (statusRead || !live || swapInUse_) {
                const Outcome o = statusRead ? Outcome::ok : readStatus();
                if (o == Outcome::gone) return o;
                if (o == Outcome::ok && !(statusCut && !status.hasRssAnon)) {
                    haveFootprint = true;
                    footprint = (status.hasRssAnon ? status.rssAnonBytes : 0) +
                                (status.hasVmSwap ? status.vmSwapBytes : 0);
                }
            } else {
                if (kept && entry.statm < 0) entry.statm = openBelow(dirfd, "statm");
                char statmText[statmCapacity];
                const ssize_t m =
                    readPart(kept ? entry.statm : -1, dirfd, "statm", statmText, sizeof statmText);
                if (m < 0 && errno == ESRCH) return Outcome::gone;
                uint64_t pages = 0;
                if (m > 0 && static_cast<std::size_t>(m) < sizeof statmText &&
                    parseStatmAnonymous({statmText, static_cast<std::size_t>(m)}, pages)) {
                    haveFootprint = true;
                    footprint = pages * reader_->pageSize();
                }
            }
            if (haveFootprint) {
                out.hasRusage = true;
                out.diskReadBytes = io.readBytes;
                out.diskWrittenBytes = io.writeBytes;
                out.footprintBytes = footprint;
            }
        }
    }

    char statText[statCapacity];
    StatFields stat;
    const auto readStat = [&]() -> Outcome {
        const ssize_t n = readPart(kept ? entry.stat : -1, dirfd, "stat", statText, sizeof statText);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
            !parseStat({statText, static_cast<std::size_t>(n)}, stat) || stat.startTicks != entry.startTicks)
            return Outcome::gone;
        if (isGoneState(stat.state)) return Outcome::unreadable;
        return Outcome::ok;
    };
    if (const Outcome o = readStat(); o != Outcome::ok) return o;
    // An exec into a program of the same file name elsewhere (a wrapper or shim that execs the real tool)
    // keeps the short name, so the executable link is compared too; a link that could not be read last
    // time is tried again.
    char link[pathCapacity];
    if (stat.name != entry.shortName || readLinkAt(dirfd, "exe", link, sizeof link) != entry.link) {
        // A new program (exec) or a renamed thread: read the texts again, then make sure the instance
        // that gave them is still the one this reading is of.
        refreshTexts(dirfd, entry, stat.name);
        if (const Outcome o = readStat(); o != Outcome::ok) return o;
    }

    out.pid = entry.pid;
    out.ppid = stat.ppid;
    out.uid = uid;
    out.startMicros = reader_->startMicros(entry.startTicks);
    out.cpuNanos =
        haveClock ? clockNanos : ticksToNanos(stat.utimeTicks + stat.stimeTicks, reader_->ticksPerSecond());
    out.residentBytes = stat.rssPages * reader_->pageSize();
    out.hasControllingTerminal = stat.ttyNr != 0 && stat.ttyNr != -1;
    out.isSuspended = isStoppedState(stat.state);
    out.name = entry.name;
    out.path = entry.path;
    out.cwd = cwd_;
    return Outcome::ok;
}

bool ProcessTable::read(int32_t pid, ProcessSample& out) {
    out = ProcessSample{};
    if (pid <= 0 || !reader_->hasBootTime()) return false;

    auto found = entries_.find(pid);
    if (found != entries_.end() && found->second->kept()) {
        Entry& entry = *found->second;
        const Outcome outcome = sample(entry, entry.dir, out);
        if (outcome == Outcome::ok) {
            entry.pass = pass_;
            return true;
        }
        if (outcome == Outcome::unreadable) return false;
        // The kept instance has ended; the id may already name a new process.
        release(entry);
        entries_.erase(found);
        found = entries_.end();
    }

    const int dirfd = reader_->openProcess(pid);
    if (dirfd < 0) {
        if (found != entries_.end()) entries_.erase(found);
        return false;
    }
    bool closeFolder = true;
    struct Closer {
        const int fd;
        const bool& active;
        ~Closer() {
            if (active) close(fd);
        }
    } closer{dirfd, closeFolder};

    // Who the id names now: the start time tells a new instance from the one remembered.
    char statText[statCapacity];
    const ssize_t n = readFileAt(dirfd, "stat", statText, sizeof statText);
    StatFields stat;
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
        !parseStat({statText, static_cast<std::size_t>(n)}, stat) || isGoneState(stat.state)) {
        if (found != entries_.end()) entries_.erase(found);
        return false;
    }
    if (found == entries_.end() || found->second->startTicks != stat.startTicks) {
        auto fresh = std::make_unique<Entry>();
        fresh->pid = pid;
        fresh->startTicks = stat.startTicks;
        if (found == entries_.end())
            found = entries_.emplace(pid, std::move(fresh)).first;
        else
            found->second = std::move(fresh);
    }
    Entry& entry = *found->second;
    if (!entry.textsRead || entry.shortName != stat.name) refreshTexts(dirfd, entry, stat.name);
    if (keepDescriptors(dirfd, entry)) closeFolder = false;

    const Outcome outcome = sample(entry, dirfd, out);
    if (outcome == Outcome::ok) {
        entry.pass = pass_;
        return true;
    }
    release(entry); // closes the folder too when it was kept
    entries_.erase(found);
    return false;
}

int32_t ProcessTable::ports(int32_t pid, const SocketTable& sockets, PVPort* out, int32_t capacity,
                            int32_t* incomplete) {
    int32_t ignored = 0;
    if (incomplete == nullptr) incomplete = &ignored;
    const auto found = entries_.find(pid);
    if (found == entries_.end() || found->second->pass != pass_) {
        *incomplete = 1;
        return 0;
    }
    const Entry& entry = *found->second;
    const int32_t written = reader_->ports(pid, sockets, out, capacity, incomplete);

    // The scan went by process id: it is of this instance only when the instance outlived it.
    char statText[statCapacity];
    ssize_t n;
    if (entry.kept()) {
        n = preadAll(entry.stat, statText, sizeof statText);
    } else {
        const int dirfd = reader_->openProcess(pid);
        n = dirfd >= 0 ? readFileAt(dirfd, "stat", statText, sizeof statText) : -1;
        if (dirfd >= 0) close(dirfd);
    }
    StatFields stat;
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof statText ||
        !parseStat({statText, static_cast<std::size_t>(n)}, stat) || stat.startTicks != entry.startTicks) {
        *incomplete = 1;
        return 0;
    }
    return written;
}

void ProcessTable::endPass() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second->pass == pass_) {
            ++it;
            continue;
        }
        release(*it->second);
        it = entries_.erase(it);
    }
}

} // namespace pv::native
