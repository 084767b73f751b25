/*
 * Works out which listening TCP and bound UDP ports a process holds by joining two lists on the
 * socket inode. SocketTable gathers the kernel's sockets, by netlink dumps or else from the text
 * tables, and keeps them sorted by inode. HeldSockets collects the inodes behind a process's
 * descriptors, so listAt has to run before ports, which looks each inode up in the table. Both
 * sides also carry a network namespace, which must agree for the join to mean anything. Whatever
 * could not be read ends up in a single incomplete flag beside the ports that were found.
 */
#include "pv_proc_reader.hpp"

#include "owned_descriptor.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pv::native {
namespace {

constexpr uint8_t protocolTcp = 6;
constexpr uint8_t protocolUdp = 17;
constexpr int tcpListenState = 10; // TCP_LISTEN in the kernel's state numbering

// Descriptors looked at per process before the list is called possibly short (the same bound as a 1 MiB
// descriptor list of 8-byte entries).
constexpr std::size_t maxDescriptors = 131072;

// A text table larger than this is not a listening-socket table of a desktop machine.
constexpr std::size_t maxTextTable = 16 * 1024 * 1024;

// One row drives both ways of reading, so when a netlink dump fails, the text table named in the
// same row supplies that family and protocol.
struct Dump {
    int family;
    uint8_t protocol;
    const char* textTable; // the /proc/net file with the same sockets
};
constexpr Dump dumps[] = {{AF_INET, protocolTcp, "tcp"},
                          {AF_INET6, protocolTcp, "tcp6"},
                          {AF_INET, protocolUdp, "udp"},
                          {AF_INET6, protocolUdp, "udp6"}};

// Port 0 means the socket is not bound to a port. The netlink request already asks for listening
// TCP sockets only, but the text tables list every TCP state, so that path depends on the state
// test here.
bool keep(uint8_t protocol, int state, uint16_t port) {
    if (port == 0) return false;
    if (protocol == protocolTcp) return state == tcpListenState;
    return protocol == protocolUdp; // bound UDP sockets, connected or not
}

// The words are copied byte for byte, since in memory they already hold the address in network
// order. IPv6 goes through normaliseAddress so that a mapped IPv4 address is stored as IPv4.
void fill(SocketTable::Entry& entry, int family, const uint32_t* address) {
    if (family == AF_INET) {
        entry.ipv4 = true;
        std::memcpy(entry.address.data(), address, 4);
    } else {
        normaliseAddress(true, reinterpret_cast<const uint8_t*>(address), entry);
    }
}

// One sock_diag dump of one family and protocol into the table; false when the kernel refused it.
bool dumpOne(int fd, const Dump& dump, uint32_t sequence, SocketTable& table) {
    // Header and request go out as one contiguous message, zeroed first so that fields not set
    // below reach the kernel as 0.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = static_cast<uint8_t>(dump.family);
    message.request.sdiag_protocol = dump.protocol;
    // The field is a bit mask of states: 1 << 10 selects listening sockets alone, while UDP asks
    // for all states because keep accepts connected and unconnected ones.
    message.request.idiag_states = dump.protocol == protocolTcp ? (1u << tcpListenState) : ~0u;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    iovec iov{&message, sizeof message};
    msghdr header{};
    header.msg_name = &kernel;
    header.msg_namelen = sizeof kernel;
    header.msg_iov = &iov;
    header.msg_iovlen = 1;
    if (sendmsg(fd, &header, 0) < 0) return false;

    // A dump arrives as several datagrams with many messages in each, and the loop ends only at
    // NLMSG_DONE or a failure. The buffer is aligned because the headers are read in place.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        int remaining = static_cast<int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining);
             h = NLMSG_NEXT(h, remaining)) {
            // The dumps share one descriptor, so replies left over from a dump given up midway may
            // still be queued. They carry an older sequence number and are skipped here.
            if (h->nlmsg_seq != sequence) continue;
            if (h->nlmsg_type == NLMSG_DONE) return true;
            // Entries added before a failure stay in the table. The text table is then read for
            // the same sockets, and add drops those whose inode is already present.
            if (h->nlmsg_type == NLMSG_ERROR) return false;
            // A message too short for a whole inet_diag_msg is passed over, as the fields below
            // would be read from beyond its end.
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            const uint16_t port = ntohs(m->id.idiag_sport);
            // Inode 0 cannot be matched to any descriptor link, so such a socket would be of no
            // use in the table.
            if (m->idiag_inode == 0 || !keep(dump.protocol, m->idiag_state, port)) continue;
            SocketTable::Entry entry;
            entry.inode = m->idiag_inode;
            entry.port = port;
            entry.protocol = dump.protocol;
            fill(entry, m->idiag_family, m->id.idiag_src);
            table.add(entry);
        }
    }
}

bool hexNibble(char c, uint8_t& value) {
    if (c >= '0' && c <= '9')
        value = static_cast<uint8_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
        value = static_cast<uint8_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
        value = static_cast<uint8_t>(c - 'a' + 10);
    else
        return false;
    return true;
}

// Hex text of `words` 32-bit words, each printed by the kernel as a host-order number.
bool parseHexWords(std::string_view text, std::size_t words, uint32_t* out) {
    // The length must match exactly: 8 digits for IPv4, 32 for IPv6. Storing each value as a
    // host-order word restores the original bytes: on a little-endian machine "0100007F" becomes
    // 0x0100007F, which lies in memory as 7F 00 00 01, that is 127.0.0.1.
    if (text.size() != words * 8) return false;
    for (std::size_t w = 0; w < words; ++w) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            uint8_t nibble = 0;
            if (!hexNibble(text[w * 8 + i], nibble)) return false;
            value = value << 4 | nibble;
        }
        out[w] = value;
    }
    return true;
}

// One line of /proc/net/{tcp,udp}[6]: "sl local rem st queues timer retr uid timeout inode ...".
void parseTextLine(std::string_view line, const Dump& dump, SocketTable& table) {
    // Ten tokens reach just as far as the inode, which is fields[9]; a line with fewer is dropped.
    // The local address is fields[1] and the state fields[3].
    std::string_view fields[10];
    for (auto& f : fields) {
        f = nextToken(line);
        if (f.empty()) return;
    }
    const auto colon = fields[1].find(':');
    if (colon == std::string_view::npos) return;
    const std::size_t words = dump.family == AF_INET ? 1 : 4;
    uint32_t address[4] = {};
    uint32_t port = 0, state = 0;
    if (!parseHexWords(fields[1].substr(0, colon), words, address)) return;
    const std::string_view portText = fields[1].substr(colon + 1);
    const std::string_view stateText = fields[3];
    // Port and state are hexadecimal: "1F90" is 8080 and "0A" is 10, the listening state. The
    // range is checked before the cast to 16 bits, which would otherwise turn 11F90 into 8080 as
    // well.
    if (!parseNumber(portText, port, 16) || port > 0xFFFF) return;
    if (!parseNumber(stateText, state, 16)) return;
    uint64_t inode = 0;
    if (!parseNumber(fields[9], inode) || inode == 0) return;
    if (!keep(dump.protocol, static_cast<int>(state), static_cast<uint16_t>(port))) return;
    SocketTable::Entry entry;
    entry.inode = inode;
    entry.port = static_cast<uint16_t>(port);
    entry.protocol = dump.protocol;
    fill(entry, dump.family, address);
    table.add(entry);
}

// The whole file is read before any line is parsed, so a read error or an oversized table adds
// nothing. Malformed lines are dropped one by one and do not make the result false.
bool readTextTable(const std::string& path, const Dump& dump, SocketTable& table) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > maxTextTable) {
            ok = false;
            break;
        }
    }
    close(fd);
    if (!ok) return false;
    std::string_view rest = text;
    bool header = true;
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        // The last line may lack a newline. Adding 1 to npos would wrap to 0, remove nothing and
        // keep the loop running forever, hence the separate case.
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (header) {
            header = false;
            continue;
        }
        parseTextLine(line, dump, table);
    }
    return true;
}

// "socket:[12345]" -> 12345
bool socketInode(std::string_view link, uint64_t& inode) {
    constexpr std::string_view prefix = "socket:[";
    if (!link.starts_with(prefix) || !link.ends_with(']')) return false;
    // For "socket:[12345]" this is 14 - 8 - 1 = 5 digits. The two tests above guarantee at least 9
    // characters, so the subtraction cannot wrap.
    const std::string_view digits = link.substr(prefix.size(), link.size() - prefix.size() - 1);
    return parseNumber(digits, inode);
}

} // namespace

// With flags 0 the link is followed, so device and inode identify the namespace itself, and
// processes sharing a namespace yield the same pair. The result is marked known only if the lookup
// succeeds.
SocketTable::Namespace namespaceOf(int dirfd, const char* path) {
    struct stat st {};
    SocketTable::Namespace ns;
    if (fstatat(dirfd, path, &st, 0) == 0) {
        ns.device = st.st_dev;
        ns.inode = st.st_ino;
        ns.known = true;
    }
    return ns;
}

void normaliseAddress(bool isIpv6, const uint8_t* bytes, SocketTable::Entry& entry) {
    static constexpr uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    entry.address = {};
    if (!isIpv6) {
        entry.ipv4 = true;
        std::memcpy(entry.address.data(), bytes, 4);
    } else if (std::memcmp(bytes, mappedPrefix, sizeof mappedPrefix) == 0) {
        entry.ipv4 = true;
        std::memcpy(entry.address.data(), bytes + 12, 4);
    } else {
        entry.ipv4 = false;
        std::memcpy(entry.address.data(), bytes, 16);
    }
}

// Inserts at the sorted position, which the binary search in find relies on. For a repeated inode
// the first entry wins.
void SocketTable::add(const Entry& entry) {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry.inode,
                                     [](const Entry& e, uint64_t inode) { return e.inode < inode; });
    if (at != entries_.end() && at->inode == entry.inode) return;
    entries_.insert(at, entry);
}

// The result points into entries_, so a later add may make it stale; it is null when the inode is
// not in the table.
const SocketTable::Entry* SocketTable::find(uint64_t inode) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), inode,
                                     [](const Entry& e, uint64_t i) { return e.inode < i; });
    return at != entries_.end() && at->inode == inode ? &*at : nullptr;
}

void SocketTable::describe(const Entry& entry, PVPort& out) {
    std::memset(&out, 0, sizeof out);
    out.port = entry.port;
    out.protocol = entry.protocol;
    if (entry.ipv4) {
        out.loopback = entry.address[0] == 127 ? 1 : 0;
        inet_ntop(AF_INET, entry.address.data(), out.address, sizeof out.address);
    } else {
        static constexpr std::array<uint8_t, 16> loopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        out.loopback = entry.address == loopback6 ? 1 : 0;
        inet_ntop(AF_INET6, entry.address.data(), out.address, sizeof out.address);
    }
}

SocketTable SocketTable::capture(const std::string& procRoot) {
    SocketTable table;
    table.ns = namespaceOf(AT_FDCWD, (procRoot + "/self/ns/net").c_str());
    // Failing to get this socket is not an error: with fd negative, each dump below goes straight
    // to its text table.
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    uint32_t sequence = 1;
    for (const Dump& dump : dumps) {
        if (fd >= 0 && dumpOne(fd, dump, sequence++, table)) continue;
        // Without sock_diag (a kernel built without it, a sandbox that forbids netlink), the same sockets
        // come from the text tables, only more slowly.
        if (!readTextTable(procRoot + "/self/net/" + dump.textTable, dump, table)) table.complete = false;
    }
    if (fd >= 0) close(fd);
    return table;
}

// The caller states which namespace the folder's tables belong to. HeldSockets::ports compares it
// with the process's own, so a wrong one would suppress the ports or join unrelated lists.
SocketTable SocketTable::fromTextTables(const std::string& netFolder, Namespace ns) {
    SocketTable table;
    table.ns = ns;
    for (const Dump& dump : dumps)
        if (!readTextTable(netFolder + "/" + dump.textTable, dump, table)) table.complete = false;
    return table;
}

int32_t ProcReader::ports(int32_t pid, const SocketTable& sockets, PVPort* out, int32_t capacity,
                          int32_t* incomplete) const {
    const OwnedDescriptor folder(openProcess(pid));
    HeldSockets held;
    held.listAt(folder.get());
    return held.ports(sockets, out, capacity, incomplete);
}

// Everything is reset first, so one object can be used for process after process. A negative dirfd
// leaves listed false, which ports reports as incomplete rather than as a process without sockets.
void HeldSockets::listAt(int dirfd) {
    inodes.clear();
    listed = faults = truncated = false;
    ns = {};
    if (dirfd < 0) return;
    ns = namespaceOf(dirfd, "ns/net");

    const OwnedDescriptor descriptors(openat(dirfd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fdDir = descriptors.get();
    if (fdDir < 0) return;
    listed = true;

    std::size_t looked = 0;
    alignas(8) char entries[8192];
    char link[64];
    for (;;) {
        const long n = syscall(SYS_getdents64, fdDir, entries, sizeof entries);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Inodes found before the error are kept, and ports still reports them, flagged as
            // incomplete.
            faults = true;
            return;
        }
        if (n == 0) return;
        for (long offset = 0; offset < n;) {
            const auto* entry = reinterpret_cast<const DirectoryRecord*>(entries + offset);
            // The offset moves on before any of the skips below; otherwise an entry such as "."
            // would be looked at forever.
            offset += entry->reclen;
            if (entry->name[0] < '0' || entry->name[0] > '9') continue;
            // Every descriptor counts, not just sockets. Exactly 131072 are still a full list; the
            // next one marks it truncated.
            if (++looked > maxDescriptors) {
                truncated = true;
                return;
            }
            // readlinkat adds no terminating zero, so the text is bounded by the returned length.
            // A length equal to the buffer size may mean a cut link.
            const ssize_t length = readlinkat(fdDir, entry->name, link, sizeof link);
            if (length < 0) {
                // A descriptor closed meanwhile is fine; one the kernel will not show may be a socket.
                if (errno != ENOENT) faults = true;
                continue;
            }
            if (static_cast<std::size_t>(length) >= sizeof link) continue; // longer than any socket link
            uint64_t inode = 0;
            if (!socketInode({link, static_cast<std::size_t>(length)}, inode)) continue;
            // A socket reached through several descriptors is listed once.
            if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end()) inodes.push_back(inode);
        }
    }
}

int32_t HeldSockets::ports(const SocketTable& sockets, PVPort* out, int32_t capacity,
                           int32_t* incomplete) const {
    // The flag is only ever raised, never cleared, so the caller must set it to 0 beforehand and
    // may gather it over several calls.
    int32_t ignored = 0;
    if (incomplete == nullptr) incomplete = &ignored;
    // With no usable buffer the capacity becomes 0: nothing is written, and the first matching
    // socket raises the flag.
    if (out == nullptr || capacity < 0) capacity = 0;
    if (!sockets.complete) *incomplete = 1;

    // The table holds the sockets of one network namespace; a process in another one would look socketless.
    if (!ns.known || !sockets.ns.known) {
        *incomplete = 1;
    } else if (ns != sockets.ns) {
        *incomplete = 1;
        return 0;
    }
    if (!listed) {
        *incomplete = 1;
        return 0;
    }
    if (faults || truncated) *incomplete = 1;

    int32_t written = 0;
    for (const uint64_t inode : inodes) {
        const SocketTable::Entry* socket = sockets.find(inode);
        // Not a fault: the descriptor may be a connected TCP socket or one of another kind, which
        // the table leaves out.
        if (socket == nullptr) continue;
        // Tested only once a further match exists, so a buffer filled exactly is complete: with
        // capacity 2, two matches return 2 unflagged and a third raises the flag.
        if (written >= capacity) {
            *incomplete = 1;
            return written;
        }
        SocketTable::describe(*socket, out[written++]);
    }
    return written;
}

} // namespace pv::native
