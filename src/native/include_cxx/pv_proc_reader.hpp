#pragma once

// Internal to PulseVorix, C++ only: the procfs reader behind the pv_ process functions.
//
// The C functions in pv_process.h read the real /proc through ProcReader::system(). The samplers use this
// header directly for whole-machine passes (the process list, the small parsers over text they read
// themselves, for instance through descriptors they keep open per process), and tests build a reader over a
// crafted proc tree. Nothing here allocates per process except where a comment says so.

#include "pv_process.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace pv::native {

// Executables that no stop may reach: the system folders of the platform the monitor was first written for,
// which stay refused here, and Linux's own system program folders. Shared by pv_signal and the stop
// restriction of the live process records.
inline constexpr std::array<std::string_view, 6> protectedExecutablePrefixes = {
    "/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/usr/lib/systemd/", "/lib/systemd/"};

bool isProtectedExecutable(std::string_view path);

// Longest name the kernel keeps for a task (TASK_COMM_LEN - 1); a name of this length may have been cut.
inline constexpr std::size_t kernelNameLimit = 15;

// Upper bounds of what is read from one procfs file, for the one-off reader and the process table alike.
// stat is one line of about 52 numbers; status grows with the supplementary group list; io is seven short
// lines.
inline constexpr std::size_t statCapacity = 2048;
inline constexpr std::size_t statusCapacity = 16384;
inline constexpr std::size_t ioCapacity = 1024;
inline constexpr std::size_t cmdlineCapacity = 4096;
// A process belongs to one group per hierarchy: a few lines, tens on a legacy system.
inline constexpr std::size_t cgroupCapacity = 8 * 1024;
// Flatpak writes a few hundred bytes into an instance's record.
inline constexpr std::size_t flatpakInfoCapacity = 64 * 1024;
// Where a Flatpak instance keeps its record, below the process folder: the root of its own file system view.
inline constexpr const char* flatpakInfoFile = "root/.flatpak-info";

// The kernel marks an executable that was replaced or removed on disk with this suffix on the exe link.
inline constexpr std::string_view deletedExecutableSuffix = " (deleted)";

// ---- Parsers over procfs text. Each takes the text as read, never trusts it, and returns false when a
// ---- field it needs is missing or malformed.

// A number in `base` (10, or 16 for the socket tables) that must fill the whole token; false for an empty
// token, any other character, or a value outside the type's range.
template <class I> bool parseNumber(std::string_view token, I& out, int base = 10) {
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, out, base);
    return ec == std::errc() && ptr == end;
}

// Splits off the next token: tokens are separated by spaces, and a token also ends at a line break. Empty
// when nothing but spaces is left.
std::string_view nextToken(std::string_view& rest);

// /proc/PID/stat. The name sits between the first "(" and the LAST ")": it may itself hold spaces and
// parentheses.
struct StatFields {
    std::string_view name; // view into the parsed text
    char state = 0;
    int32_t ppid = 0;
    int32_t ttyNr = 0;
    uint64_t utimeTicks = 0;
    uint64_t stimeTicks = 0;
    uint64_t startTicks = 0; // clock ticks after boot
    uint64_t rssPages = 0;   // resident pages, the same counter as the second field of statm
    // Counters that only move while the process (one of its threads) runs: page faults, its own and those
    // of the children it has waited for, and the children's processor time. With the ticks they tell that
    // the process has run since an earlier reading.
    uint64_t faults = 0;     // minflt + cminflt + majflt + cmajflt
    uint64_t childTicks = 0; // cutime + cstime
    // Where the program's code and its first stack lie (fields 26 to 28). An exec maps a new program image,
    // so they change with it; the kernel shows them only to a reader allowed to inspect the process (the
    // same check as for its exe link) and puts 1 1 0 in their place otherwise. Zero when the line ends
    // before them.
    uint64_t codeStart = 0;
    uint64_t codeEnd = 0;
    uint64_t stackStart = 0;

    // The same program image, as far as these fields tell.
    bool sameImage(const StatFields& other) const {
        return codeStart == other.codeStart && codeEnd == other.codeEnd && stackStart == other.stackStart;
    }
};
bool parseStat(std::string_view text, StatFields& out);

// The fields of /proc/PID/status the readings need. Memory lines are in kB; absent lines stay unset
// (kernel threads and zombies have no memory lines).
struct StatusFields {
    bool hasUid = false;
    uint32_t realUid = 0;
    uint32_t effectiveUid = 0;
    bool hasRssAnon = false;
    uint64_t rssAnonBytes = 0;
    bool hasVmSwap = false;
    uint64_t vmSwapBytes = 0;
};
bool parseStatus(std::string_view text, StatusFields& out); // false without a valid Uid line

// /proc/PID/io: the storage counters read_bytes and write_bytes, and the counters of read and write calls
// (rchar + wchar, syscr + syscw), which move with every such call of the process; 0 when absent.
struct IoFields {
    uint64_t readBytes = 0;
    uint64_t writeBytes = 0;
    uint64_t chars = 0;
    uint64_t calls = 0;
};
bool parseIo(std::string_view text, IoFields& out);

// /proc/PID/statm: the resident page count (second field).
bool parseStatmResident(std::string_view text, uint64_t& residentPages);

// /proc/PID/statm: size resident shared ... in pages; shared counts file and shared-memory pages, so
// resident - shared is the anonymous resident memory (the RssAnon line of status).
bool parseStatmAnonymous(std::string_view text, uint64_t& anonymousPages);

// The "btime" line of /proc/stat: boot time in seconds since 1970.
bool parseBootTime(std::string_view text, uint64_t& bootSeconds);

// Start time in microseconds since 1970 from the boot time and the start ticks of /proc/PID/stat. Every
// program part uses this one integer formula so identities match across processes.
uint64_t startMicrosFromTicks(uint64_t bootSeconds, uint64_t startTicks, uint64_t ticksPerSecond);

// ---- Process state and processor time, read the same way by the one-off reader and the process table.

// A task that has exited (zombie or dead) and only waits to be collected by its parent.
inline bool isGoneState(char state) {
    return state == 'Z' || state == 'X' || state == 'x';
}

// A task stopped by a signal or by a tracer.
inline bool isStoppedState(char state) {
    return state == 'T' || state == 't';
}

// Whole-process processor time in nanoseconds from the kernel's per-process CPU clock: exact where stat's
// ticks are 10 ms coarse. Only for a process of the caller's own pid namespace.
bool processCpuNanos(int32_t pid, uint64_t& nanos);

// Clock ticks as nanoseconds, without overflow for any real tick count.
inline uint64_t ticksToNanos(uint64_t ticks, uint64_t ticksPerSecond) {
    return ticks / ticksPerSecond * 1000000000ULL + ticks % ticksPerSecond * 1000000000ULL / ticksPerSecond;
}

// ---- Executable and name, read the same way by the one-off reader and the process table.

// The text after the last "/" (all of it when there is none).
std::string_view lastComponent(std::string_view path);

// Reads a symbolic link below dirfd into a zero-terminated buffer; empty when unreadable or too long.
std::string_view readLinkAt(int dirfd, const char* name, char* buffer, std::size_t capacity);

// The kernel keeps at most kernelNameLimit bytes of a name: a name of that length is completed from the
// executable's file name, else from argv[0] (read from the process's cmdline into `cmdline`; never when
// `cmdline` is null), when that is longer and begins with it. Returns the completed name, empty when there
// is none; it may point into `executable` or `cmdline`, and the caller decides whether it fits.
std::string_view completedName(int dirfd, std::string_view shortName, std::string_view executable,
                               char* cmdline, std::size_t cmdlineSize);

// ---- Small file reading without allocation.

// Opens the file `name` below the directory descriptor for reading, again after an interrupted call.
// Returns the descriptor, or -1 with errno set.
int openBelow(int dirfd, const char* name);

// Reads at most `capacity` bytes of the file `name` below the directory descriptor (one open, reads to the
// end or to capacity, close). Returns the byte count, or -1 with errno set. A result equal to `capacity`
// means the file may have been cut.
ssize_t readFileAt(int dirfd, const char* name, char* buffer, std::size_t capacity);

// A regular file below the folder, at most `capacity` bytes of it, into `out`: the last component must be
// no link, and the open never waits (a pipe put in its place cannot hold the reader). False, with `out`
// empty or partial, when it is no such file or cannot be read.
bool readRegularFileAt(int dirfd, const char* name, std::size_t capacity, std::string& out);

// One record of a getdents64 listing (the kernel's struct linux_dirent64): the folder listings read with it
// need no allocation per entry. `reclen` is the distance to the next record; `name` is zero-terminated.
struct DirectoryRecord {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Reads a kept descriptor from offset 0 with pread until the end or capacity. A descriptor of a process that
// has ended answers ESRCH, so a kept descriptor can never read a new process under a reused id.
ssize_t preadAll(int fd, char* buffer, std::size_t capacity);

// ---- Sockets.

// The listening TCP sockets and bound UDP sockets of one network namespace, by socket inode. Inode numbers
// of sockets are unique on the whole machine, so a process in another namespace simply finds none of its
// sockets here; the namespace identity tells such a process apart so its list is marked incomplete.
class SocketTable {
public:
    struct Entry {
        uint64_t inode = 0;
        uint16_t port = 0;                 // host byte order, never 0
        uint8_t protocol = 0;              // 6 TCP, 17 UDP
        bool ipv4 = false;                 // IPv4, including IPv4-mapped IPv6 addresses
        std::array<uint8_t, 16> address{}; // IPv4 in the first four bytes
    };
    struct Namespace {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool known = false;
        friend bool operator==(const Namespace&, const Namespace&) = default;
    };

    // The caller's namespace, through a netlink sock_diag dump (falling back to the text tables under
    // procRoot/self/net for a protocol whose dump fails). Allocates the table.
    static SocketTable capture(const std::string& procRoot = "/proc");

    // The text tables tcp, tcp6, udp and udp6 of one folder (a missing file marks the table incomplete).
    static SocketTable fromTextTables(const std::string& netFolder, Namespace ns);

    void add(const Entry& entry); // keeps the table ordered by inode; a repeated inode is ignored
    const Entry* find(uint64_t inode) const;
    std::size_t size() const { return entries_.size(); }

    // False when some part of the dump failed, so every list built from this table may be short.
    bool complete = true;
    Namespace ns;

    // Fills one PVPort from an entry: numeric address text and loopback flag.
    static void describe(const Entry& entry, PVPort& out);

private:
    std::vector<Entry> entries_;
};

// The namespace the link `path` below the folder stands for (ns/net, ns/mnt), by the device and inode the
// kernel gives it; not known when the link cannot be followed.
SocketTable::Namespace namespaceOf(int dirfd, const char* path);

// The sockets a process holds: its network namespace and the socket inodes its descriptors refer to, in
// descriptor order, each once. Matched against a socket table it gives the process's listening ports.
struct HeldSockets {
    SocketTable::Namespace ns;
    bool listed = false;    // the descriptor folder could be opened
    bool faults = false;    // a descriptor or a part of the folder could not be read
    bool truncated = false; // more descriptors than a listing looks at
    std::vector<uint64_t> inodes;

    // Everything the process held was seen: a list worth keeping while the process does not run.
    bool whole() const { return ns.known && listed && !faults && !truncated; }

    // Lists them through a process folder (`inodes` keeps its capacity).
    void listAt(int dirfd);
    // The pv_ports answer for these sockets against a table captured for the pass.
    int32_t ports(const SocketTable& sockets, PVPort* out, int32_t capacity, int32_t* incomplete) const;
};

// Turns a 16-byte IPv6 address into the table's form: IPv4-mapped addresses (::ffff:a.b.c.d) become IPv4.
void normaliseAddress(bool isIpv6, const uint8_t* bytes, SocketTable::Entry& entry);

// ---- The reader.

// The program a process runs, to tell whether it is a copy of another: the file its exe link leads to (device
// and inode), that link's path (without the deleted suffix), the kernel's name for the process (completed
// from the executable's file name only) and whether it is stopped. Texts are zero-terminated.
struct ProgramFile {
    uint64_t device = 0;
    uint64_t inode = 0;
    char path[4096] = {};
    char name[256] = {};
    bool stopped = false;
};

// What finding a process among one's ancestors needs of it, as pv_process gives it: parent, start time,
// name, executable and, for the caller's own processes, the working folder. Texts are zero-terminated.
struct ProcessIdentity {
    int32_t pid = 0;
    int32_t ppid = 0;
    uint64_t startMicros = 0;
    char name[256] = {};
    char path[4096] = {};
    char cwd[4096] = {};
};

class ProcReader {
public:
    // A reader over a proc tree. `live` says the tree is the kernel's procfs of this process's pid namespace,
    // so process ids may be probed and signalled through the kernel; a crafted tree is never live. Reads the
    // boot time once.
    ProcReader(std::string root, bool live);

    // The reader over /proc that the pv_ functions use; built once, safe from any thread.
    static const ProcReader& system();

    const std::string& root() const { return root_; }
    bool live() const { return live_; }
    bool hasBootTime() const { return bootKnown_; }
    uint64_t bootSeconds() const { return bootSeconds_; }
    uint64_t ticksPerSecond() const { return ticksPerSecond_; }
    uint64_t pageSize() const { return pageSize_; }
    uint64_t startMicros(uint64_t startTicks) const;

    // Every numeric entry of the root, ascending. Returns false when the root cannot be read.
    bool listPids(std::vector<int32_t>& out) const;

    // A descriptor of the process's folder (O_PATH), or -1. Files opened below it belong to that process
    // instance: once it has ended they cannot be opened, even when its id is reused.
    int openProcess(int32_t pid) const;

    // The pv_process reading. Uses only stack buffers.
    int32_t readProcess(int32_t pid, PVProcessInfo& info) const;

    // Only the identity part of the pv_process reading, with the same texts: one stat read and the links,
    // through one folder descriptor, without status, io or the processor clock. 1 read, 0 otherwise.
    int32_t readIdentity(int32_t pid, ProcessIdentity& out) const;

    // The program a process runs, read through one folder descriptor without touching the process's memory
    // (its cmdline can hold a reader as long as the process holds its memory map) and without waiting on a
    // network file system for the executable's attributes. 1 read, 0 gone or unreadable (no executable link:
    // a kernel thread, or another user's process).
    int32_t readProgramFile(int32_t pid, ProgramFile& out) const;

    // The pv_presence answer.
    int32_t presence(int32_t pid, uint64_t startMicros) const;

    // The pv_ports listing against a socket table captured once for a whole pass. Allocates only for a
    // process that holds sockets.
    int32_t ports(int32_t pid, const SocketTable& sockets, PVPort* out, int32_t capacity,
                  int32_t* incomplete) const;

    // The checks of pv_signal that read the process: 0 when the process may be signalled, else 3 (gone,
    // unreadable or a zombie), 70 (start time or user differs) or 1 (no path, protected path).
    int32_t signalRefusal(int32_t pid, uint64_t startMicros, uint32_t uid, PVProcessInfo& scratch) const;

    // What names the application a process runs as: its cgroup file (at most cgroupCapacity bytes) into
    // `cgroup` and its Flatpak record (flatpakInfoFile, a regular file of at most flatpakInfoCapacity bytes)
    // into `flatpakRecord`, empty when it has none, both read through one folder descriptor; then a stat
    // read through the same descriptor proves them to be of the instance that started at `startMicros`.
    // False when that instance is gone or replaced, or its cgroup file cannot be read whole.
    bool readApplicationGroups(int32_t pid, uint64_t startMicros, std::string& cgroup,
                               std::string& flatpakRecord) const;

    // Tests only: called between the first and the second reading of a process's start time.
    using BetweenReadsHook = void (*)(void* context, int32_t pid);
    void setBetweenReadsHook(BetweenReadsHook hook, void* context) {
        hook_ = hook;
        hookContext_ = context;
    }

private:
    // The executable link and the name (completed where the kernel cut it) into the buffers, as pv_process
    // gives them.
    static void readProgram(int dirfd, std::string_view shortName, char* path, std::size_t pathSize, char* name,
                            std::size_t nameSize);

    std::string root_;
    bool live_ = false;
    bool bootKnown_ = false;
    uint64_t bootSeconds_ = 0;
    uint64_t ticksPerSecond_ = 100;
    uint64_t pageSize_ = 4096;
    BetweenReadsHook hook_ = nullptr;
    void* hookContext_ = nullptr;
};

// pv_signal with one more check made while the process is held through its pidfd: `admit` is asked first,
// then the identity checks of pv_signal run (so whatever `admit` read of the process by its id is proven to
// be of the instance they find), and the signal goes only when `admit` said yes and those checks pass.
// The pv_signal answers, or signalNotAdmitted when only `admit` refused. Over the real /proc.
inline constexpr int32_t signalNotAdmitted = -2;
using SignalAdmission = bool (*)(void* context);
int32_t signalAdmitted(int32_t pid, uint64_t startMicros, uint32_t uid, int32_t force, SignalAdmission admit,
                       void* context);

} // namespace pv::native
