/*
 * Lays out text files and symbolic links the way Linux lays out /proc, so that a reader pointed at
 * root() finds made-up processes. The constructor writes the system-wide stat file with the boot
 * time, and addProcess() adds a folder per pid from the texts that statLine(), statusText() and
 * ioText() build. A test can then replace or delete single files to get the case it needs.
 */
#pragma once

// A crafted proc tree in a temporary folder, for reading processes whose files say exactly what a test needs.

#include "temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace pv::test {

class ProcTree {
public:
    // Start ticks count from here: at 100 ticks a second, 5000 ticks give 1700000050.
    static constexpr uint64_t bootSeconds = 1700000000;

    ProcTree() {
        write("stat", "cpu  1 2 3 4 5 6 7 0 0 0\nintr 1 2\nctxt 99\nbtime " + std::to_string(bootSeconds) +
                          "\nprocesses 5\n");
    }

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    void write(const std::string& relative, const std::string& text) const { folder_.write(relative, text); }
    void link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::error_code ec;
        // create_symlink() fails if the name exists, so an earlier link goes first; its absence is
        // no error. The target need not exist.
        std::filesystem::remove(p, ec);
        std::filesystem::create_symlink(target, p);
    }
    void remove(const std::string& relative) const {
        std::error_code ec;
        std::filesystem::remove_all(path(relative), ec);
    }

    // One /proc/PID/stat line with the fields the reader uses; everything else plausible filler.
    static std::string statLine(int pid, const std::string& name, char state, int ppid, int tty,
                                uint64_t utime, uint64_t stime, uint64_t startTicks, uint64_t rssPages) {
        // Fields are known only by position, so the filler must keep its count. The name is not
        // escaped, so it may contain parentheses itself.
        return std::to_string(pid) + " (" + name + ") " + state + " " + std::to_string(ppid) + " 100 100 " +
               std::to_string(tty) + " -1 4194560 500 0 2 0 " + std::to_string(utime) + " " +
               std::to_string(stime) + " 0 0 20 0 1 0 " + std::to_string(startTicks) + " 10000000 " +
               std::to_string(rssPages) +
               " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 0 "
               "0 0\n";
    }

    static std::string statusText(const std::string& name, uint32_t uid, uint64_t rssAnonKb,
                                  uint64_t swapKb) {
        // All four user ids are the same, and the pid lines are fixed whatever the process.
        return "Name:\t" + name +
               "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t1\nPid:\t1\nPPid:\t0\n"
               "Uid:\t" +
               std::to_string(uid) + "\t" + std::to_string(uid) + "\t" + std::to_string(uid) + "\t" +
               std::to_string(uid) + "\nGid:\t0\t0\t0\t0\nVmRSS:\t    9000 kB\nRssAnon:\t    " +
               std::to_string(rssAnonKb) + " kB\nRssFile:\t    5000 kB\nVmSwap:\t    " +
               std::to_string(swapKb) + " kB\nThreads:\t1\n";
    }

    static std::string ioText(uint64_t read, uint64_t written) {
        return "rchar: 1\nwchar: 2\nsyscr: 3\nsyscw: 4\nread_bytes: " + std::to_string(read) +
               "\nwrite_bytes: " + std::to_string(written) + "\ncancelled_write_bytes: 0\n";
    }

    // A complete, ordinary process of the given user.
    void addProcess(int pid, const std::string& name, uint32_t uid, int ppid = 1, uint64_t startTicks = 5000,
                    char state = 'S') const {
        const std::string dir = std::to_string(pid) + "/";
        // 150 and 50 ticks make 2 s of processor time at 100 ticks a second.
        write(dir + "stat", statLine(pid, name, state, ppid, 0, 150, 50, startTicks, 300));
        write(dir + "status", statusText(name, uid, 2048, 512));
        write(dir + "io", ioText(4096, 8192));
        // Each argument ends in a zero byte, added as a character because a literal would be cut
        // there.
        write(dir + "cmdline", std::string("/usr/bin/") + name + '\0' + "--flag" + '\0');
        link(dir + "exe", "/usr/bin/" + name);
        link(dir + "cwd", "/home/someone/project");
        link(dir + "ns/net", "/proc/self/ns/net");
        std::filesystem::create_directories(path(dir + "fd"));
    }

private:
    // Must stay before root_, which is initialised from it.
    TempFolder folder_{"pv-proc"};
    std::string root_ = folder_.path().string();
};

} // namespace pv::test
