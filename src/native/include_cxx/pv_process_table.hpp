#pragma once

// Internal to PulseVorix, C++ only: the samplers' hot path over a proc tree.
//
// A sampler reads every process on every pass, so the table remembers what it learnt about each process
// instance between passes. On the kernel's procfs it keeps one descriptor per instance, its process folder,
// and opens, reads and closes the files every pass reads below it (stat and, where the pass wants them, io
// and statm or status). A kept folder of a process that has ended finds no files, so it can never read a
// new process that reused the id. The files themselves are not kept open: a procfs file that has been read
// holds a page of kernel memory until it is closed, about 4 KiB per file and process that no resident
// figure shows, while a kept folder costs a file record. What is read by process id instead (the
// working-directory link of an instance whose folder is not kept) is followed by a stat read, which proves
// the id still named the instance.
//
// A steady reading of the caller's own process opens three files (io, statm, stat), or two when the process
// has not run since its io counters were last read: only its own threads move them, so while its processor
// clock (one clock_gettime, a fraction of an open, read and close) stands still they would read the same.
// Another user's process opens one (stat). The working-directory link is read again only when the process has run since it was last
// read (its processor ticks, page faults or read and write counters moved), and otherwise at least every
// workingFolderRecheckPasses passes: a folder changed by a process that then neither ran on nor read nor
// wrote anything, or renamed under it, shows within that many passes. The executable link, the full name,
// the control groups (where a desktop places an application it starts) and the effective user are read once
// per instance and again only after an exec: a new kernel name or a new program image (the code and stack
// addresses in stat) says so. The control groups of an instance that appeared after the table's first pass
// are also read on each of its next youngInstancePasses passes, since a desktop may move a process it
// started into the application's unit only after the exec; and every pass reads those of groupSweepPerPass
// more instances, taken in turn, so a later move into or out of a unit shows too, at a cost per pass that
// does not grow with the process count. Processor time comes from stat's ticks.
// Nothing is allocated per process on a pass except when an instance is first seen or changes its program.
//
// Kept folders come from one budget for the whole program, a share of the descriptor limit (whose soft
// value is raised to the hard one), counted one by one as they are opened; an instance that finds the
// budget spent is read through its folder opened by process id every pass, and an instance of a crafted
// tree, which never keeps descriptors (its files are plain files that a test rewrites), is read the same
// way and also compares the executable link on every reading.
//
// A table is used by one thread at a time (its owner's).

#include "pv_proc_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pv::native {

// The soft descriptor limit the process started with. Sampling raises the soft limit to keep per-process
// files open; programs this process starts get the original back, since some of them still use select().
// Returns RLIM_INFINITY when the limit was never raised or cannot be read.
unsigned long inheritedDescriptorLimit();

// One process reading. The texts point into the table and stay valid until the next read or endPass.
struct ProcessSample {
    int32_t pid = 0;
    int32_t ppid = 0;
    uint32_t uid = 0; // effective user id
    uint64_t startMicros = 0;
    uint64_t cpuNanos = 0;
    uint64_t residentBytes = 0;
    bool hasRusage = false; // footprint and disk counters read (the pass asked, and the kernel allowed it)
    uint64_t footprintBytes = 0;
    // Storage bytes since the process started, including those of children it has collected, less what the
    // table already counted as such a child's own growth between its readings: summed over the processes,
    // the growth between two passes counts each byte once, whether a child lived for hours or a millisecond.
    uint64_t diskReadBytes = 0;
    uint64_t diskWrittenBytes = 0;
    bool hasControllingTerminal = false;
    bool isSuspended = false;
    std::string_view name; // completed past the kernel's 15 bytes where the executable or argv[0] allows
    std::string_view path; // executable; empty when unreadable
    std::string_view cwd;  // only for the caller's own processes, when the pass asked; else empty
    // The control groups the instance belongs to (its cgroup file) as read when the instance was first seen,
    // on its first few passes when it is young, after an exec, and whenever the sweep reaches it; empty when
    // unreadable or longer than cgroupCapacity.
    std::string_view cgroup;
};

class ProcessTable {
public:
    // What a pass reads beyond identity, parent, user, name, executable, processor time and resident memory.
    struct Options {
        bool workingDirectory = false; // cwd of the caller's own processes
        bool resourceUsage = false;    // footprint (status) and storage counters (io)
    };

    // Over the real /proc.
    explicit ProcessTable(Options options);
    // Over any proc tree; `live` as for ProcReader. Only a live table keeps descriptors.
    ProcessTable(std::string procRoot, bool live, Options options);
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    const ProcReader& reader() const { return *reader_; }

    // Every process id of the tree, ascending, into `out` (its capacity is reused). False when the tree
    // cannot be listed.
    bool list(std::vector<int32_t>& out);

    // Starts a pass: every instance not read again before endPass() is forgotten then. `swapInUse` false
    // says the machine holds nothing in swap at the start of the pass (so no process has swapped memory),
    // which lets a live table read the footprint from statm instead of status.
    void beginPass(bool swapInUse = true);

    // Reads one process; the pv_process rules: false when it is gone, a zombie, unreadable, or its id was
    // reused during the reading. Never a record mixing two processes.
    bool read(int32_t pid, ProcessSample& out);

    // The listening sockets of a process read in this pass, against a table captured for the pass: the
    // pv_ports answer. Written only when the same instance was still alive after the scan; otherwise the
    // list is empty and marked incomplete. Through a kept folder, the sockets the process holds are listed
    // again only when its processor clock moved since they were last listed (only its own threads open and
    // close its descriptors or change its network namespace), and in any case every socketRecheckScans
    // scans, spread over the scans by process id, for a process that shares its descriptor table with
    // another (clone with CLONE_FILES and without CLONE_THREAD, which hardly any program does).
    int32_t ports(int32_t pid, const SocketTable& sockets, PVPort* out, int32_t capacity,
                  int32_t* incomplete);

    // The argument list of a process read in this pass: the bytes of its cmdline (each argument ended by a
    // zero byte), at most cmdlineCapacity of them, into `out`. False, with `out` empty, when it cannot be
    // read or the instance did not outlive the reading.
    bool commandLine(int32_t pid, std::string& out);

    // The Flatpak instance record of a process read in this pass: the bytes of ".flatpak-info" at the root
    // of its own file system view, into `out`. Read through its kept folder (else by id, then proven by a
    // stat read); only a regular file that is no link, of at most flatpakInfoCapacity bytes, opened without
    // blocking. A live table asks only for the caller's own processes, as the kernel shows no other's root,
    // and only where a record can be: a process whose groups name Flatpak, or that sees another mount
    // namespace than the tree's "self" (or where either cannot be told). False, with `out` empty, when there
    // is none or it cannot be read.
    bool flatpakInfo(int32_t pid, std::string& out);

    // Closes the descriptors of every instance that this pass did not read.
    void endPass();

    // Instances remembered, and descriptors this table keeps open.
    std::size_t size() const { return entries_.size(); }
    std::size_t keptDescriptors() const;

    // The process-wide budget of kept descriptors: a share of the soft descriptor limit (raised to the hard
    // limit the first time a live table is made). Tests may lower it; a negative value restores the default.
    static long descriptorBudget();
    static void setDescriptorBudgetForTesting(long budget);

    // At most this many passes apart, a live table reads the working-directory link of a process again even
    // when nothing shows that the process has run.
    static constexpr uint64_t workingFolderRecheckPasses = 16;
    // At most this many port scans apart, a kept instance's descriptors are listed again even when its
    // processor clock stood still.
    static constexpr uint64_t socketRecheckScans = 4;
    // The passes after its first in which the control groups of an instance that appeared while the table
    // was watching are read again: 10 s of a capture's passes, at least 25 s of the live page's, far beyond
    // the moment a desktop moves a process it has just started into the application's unit.
    static constexpr uint32_t youngInstancePasses = 5;
    // The instances whose control groups each pass reads again, in turn: a desktop of 400 processes has each
    // read about once a minute at the live page's 5 s cadence, and 5,000 processes cost a pass no more.
    static constexpr uint32_t groupSweepPerPass = 32;
    static constexpr std::size_t cgroupCapacity = native::cgroupCapacity;
    static constexpr std::size_t flatpakInfoCapacity = native::flatpakInfoCapacity;

private:
    struct Entry;
    enum class Outcome { ok, unreadable, gone };
    // What a process has done so far, as far as the counters read every pass tell.
    struct Activity {
        uint64_t ticks = 0;
        uint64_t childTicks = 0;
        uint64_t faults = 0;
        uint64_t ioChars = 0;
        uint64_t ioCalls = 0;
        friend bool operator==(const Activity&, const Activity&) = default;
    };

    class Folder;

    Outcome sample(Entry& entry, Folder& folder, ProcessSample& out, bool afterExec = false);
    // Turns the process's whole io figures into the ones it reports (see Entry), after a stat read that
    // found the instance alive; `reread` says the io file was read for them (not taken from the last
    // reading of a process that has not run since); `readStat` proves the instance again when needed.
    template <class ReadStat>
    Outcome attributeOwnIo(Entry& entry, Folder& folder, const IoFields& whole, bool reread,
                           const ReadStat& readStat);
    void settle(Entry& child);
    bool instanceEnded(const Entry& entry) const;
    void refreshTexts(int dirfd, Entry& entry, const StatFields& stat);
    void readCgroup(int dirfd, Entry& entry);
    // Whether the sweep reads this instance's groups in this pass (and counts it when so).
    bool sweeps(const Entry& entry);
    bool mayHoldFlatpakRecord(const Entry& entry, int dirfd) const;
    bool workingFolderMayHaveMoved(const Entry& entry, const Activity& now) const;
    ssize_t readPart(Folder& folder, const char* name, char* buffer, std::size_t capacity);
    bool takeSlot();
    void closeKept(int& fd);
    void release(Entry& entry);

    std::unique_ptr<ProcReader> own_;
    const ProcReader* reader_;
    Options options_;
    uint64_t pass_ = 0;
    bool swapInUse_ = true;
    // The sweep: where this pass's starts, where the next one's does, and what this pass may still read.
    int32_t sweepFrom_ = 0;
    int32_t sweepNext_ = 0;
    uint32_t sweepLeft_ = 0;
    // The mount namespace of the tree's own process ("self"); not known on a tree without one.
    SocketTable::Namespace ownMountNamespace_;
    long kept_ = 0;          // descriptors this table keeps
    std::unordered_map<int32_t, std::unique_ptr<Entry>> entries_;
    // (parent id, id) of the instances whose reported disk bytes grew while this table read them, as of the
    // last pass, in order: the children a parent's growth may have to be settled with.
    std::vector<std::pair<int32_t, int32_t>> writers_;
    uid_t realUid_;
    // Reused for every reading.
    std::vector<char> statusBuffer_;
};

} // namespace pv::native
