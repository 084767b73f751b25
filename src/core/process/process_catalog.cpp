/*
 * Describes well-known Linux desktop and system daemons from a fixed table compiled into the
 * program. A lookup by executable path first checks the form of the path and the folder it starts
 * with, then finds its last component in an index built over the table. The file indexer test
 * works on a bare process name instead and scans the table itself, because a shortened name can't
 * be found by an exact key. The table and the index don't change once built, so lookups need no
 * lock.
 */
#include "process/process_catalog.hpp"

#include "pv_proc_reader.hpp"

#include <array>
#include <fmt/format.h>
#include <unordered_map>

namespace pv {
namespace {

// Each role holds on Debian, Ubuntu and Fedora alike, and a manual page named here comes with the daemon
// there; a daemon without one names its project's documentation.
constexpr std::array<ProcessCatalog::Entry, 62> rows = {{
    {"systemd",
     "Starts and supervises system or user services and keeps track of the processes each one runs.",
     "Service manager", "systemd(1)"},
    {"systemd-journald",
     "Collects log messages from the kernel, services and programs into the structured system journal.",
     "System logging", "systemd-journald(8)"},
    {"systemd-logind",
     "Tracks users, login sessions and seats, and handles power keys, idle and sleep requests.",
     "Login sessions", "systemd-logind(8)"},
    {"systemd-udevd", "Receives kernel device events, names devices and runs the rules that set them up.",
     "Devices", "systemd-udevd(8)"},
    {"systemd-resolved",
     "Resolves host names for local programs through DNS, LLMNR and multicast DNS, with a cache.",
     "Name resolution", "systemd-resolved(8)"},
    {"systemd-networkd", "Configures network links and addresses from systemd's network files.", "Networking",
     "systemd-networkd(8)"},
    {"systemd-timesyncd", "Keeps the system clock in step with network time servers.", "Time sync",
     "systemd-timesyncd(8)"},
    {"systemd-oomd",
     "Watches memory pressure and ends the processes of a unit that runs the system out of memory.",
     "Memory pressure", "systemd-oomd(8)"},
    {"dbus-daemon",
     "Runs a D-Bus message bus that carries messages between programs of the system or of a login session.",
     "System communication", "dbus-daemon(1)"},
    {"dbus-broker",
     "Runs a D-Bus message bus that carries messages between programs of the system or of a login session.",
     "System communication", "dbus-broker(1)"},
    {"polkitd",
     "Decides whether a program may perform privileged actions and asks the user to authenticate when "
     "required.",
     "Authorization", "polkitd(8)"},
    {"accounts-daemon",
     "Provides the list of user accounts and their details to settings panels and login screens.",
     "Users and groups", "AccountsService documentation"},
    {"NetworkManager", "Manages wired, wireless and mobile network connections and the settings of each.",
     "Networking", "NetworkManager(8)"},
    {"wpa_supplicant", "Finds, authenticates with and keeps the connection to wireless networks.", "Wi-Fi",
     "wpa_supplicant(8)"},
    {"iwd", "Finds, authenticates with and keeps the connection to wireless networks.", "Wi-Fi", "iwd(8)"},
    {"ModemManager", "Detects mobile broadband modems and controls their connections.", "Mobile broadband",
     "ModemManager(8)"},
    {"bluetoothd", "Manages Bluetooth adapters, pairing and connections to Bluetooth devices.", "Bluetooth",
     "bluetoothd(8)"},
    {"avahi-daemon", "Announces and discovers services on the local network with multicast DNS.",
     "Network discovery", "avahi-daemon(8)"},
    {"pipewire", "Routes audio and video streams between programs and devices.", "Audio and video",
     "pipewire(1)"},
    {"pipewire-pulse", "Serves programs written for PulseAudio on top of PipeWire.", "Audio",
     "pipewire-pulse(1)"},
    {"wireplumber",
     "Decides which devices and streams PipeWire connects and restores their volumes and settings.",
     "Audio and video", "WirePlumber documentation"},
    {"pulseaudio", "Mixes and routes the sound of programs to audio devices.", "Audio", "pulseaudio(1)"},
    {"Xorg", "Runs the X display server that draws windows and delivers keyboard and pointer input.",
     "Display and input", "Xorg(1)"},
    {"Xwayland", "Runs X11 programs inside a Wayland session.", "Display and input", "Xwayland(1)"},
    {"gnome-shell",
     "Draws the GNOME desktop, manages its windows and, under Wayland, acts as the display server.",
     "Desktop shell", "gnome-shell(1)"},
    {"gnome-session-binary", "Starts the parts of a GNOME session and ends them when the user logs out.",
     "Desktop session", "gnome-session(1)"},
    {"kwin_wayland",
     "Manages windows and effects of a KDE Plasma session and acts as its Wayland display server.",
     "Window manager", "KDE KWin documentation"},
    {"plasmashell", "Draws the KDE Plasma desktop, panels and widgets.", "Desktop shell",
     "KDE Plasma documentation"},
    {"gnome-keyring-daemon",
     "Keeps the session's stored passwords, keys and certificates and unlocks them at login.", "Keyring",
     "gnome-keyring-daemon(1)"},
    {"dconf-service", "Writes changes to the dconf settings database on behalf of programs.", "App settings",
     "dconf-service(1)"},
    {"ibus-daemon", "Runs the input methods used to type text in other scripts and languages.",
     "Input methods", "ibus-daemon(1)"},
    {"gvfsd",
     "Gives programs access to network shares, devices and trash through GIO's virtual file systems.",
     "Virtual file systems", "gvfsd(1)"},
    {"gvfsd-metadata", "Stores file metadata such as emblems and positions for GIO programs.",
     "File metadata", "gvfsd-metadata(1)"},
    // The desktop's file indexers: GNOME's Tracker 3 and its successor LocalSearch, the older Tracker 2,
    // and KDE's Baloo.
    {"tracker-miner-fs-3", "Indexes files in the user's folders for desktop search.", ProcessCatalog::fileIndexing,
     "GNOME Tracker documentation"},
    {"tracker-extract-3", "Reads metadata and text from indexed files for desktop search.",
     ProcessCatalog::fileIndexing, "GNOME Tracker documentation"},
    {"tracker-miner-fs", "Indexes files in the user's folders for desktop search.", ProcessCatalog::fileIndexing,
     "GNOME Tracker documentation"},
    {"tracker-extract", "Reads metadata and text from indexed files for desktop search.",
     ProcessCatalog::fileIndexing, "GNOME Tracker documentation"},
    {"localsearch-3", "Indexes files in the user's folders for desktop search.", ProcessCatalog::fileIndexing,
     "GNOME LocalSearch documentation"},
    {"localsearch-extractor-3", "Reads metadata and text from indexed files for desktop search.",
     ProcessCatalog::fileIndexing, "GNOME LocalSearch documentation"},
    {"baloo_file", "Indexes files in the user's folders for KDE's desktop search.", ProcessCatalog::fileIndexing,
     "KDE Baloo documentation"},
    {"baloo_file_extractor", "Reads metadata and text from indexed files for KDE's desktop search.",
     ProcessCatalog::fileIndexing, "KDE Baloo documentation"},
    {"evolution-source-registry",
     "Keeps the list of the user's mail, calendar and contact accounts for desktop programs.",
     "Calendars and contacts", "Evolution Data Server documentation"},
    {"evolution-calendar-factory", "Serves calendar and task data to desktop programs.",
     "Calendars and contacts", "Evolution Data Server documentation"},
    {"evolution-addressbook-factory", "Serves address book data to desktop programs.",
     "Calendars and contacts", "Evolution Data Server documentation"},
    {"xdg-desktop-portal",
     "Lets sandboxed and other programs reach files, screens and settings through requests the user can "
     "approve.",
     "App portals", "XDG Desktop Portal documentation"},
    {"xdg-document-portal", "Gives sandboxed programs access to the files the user chose for them.",
     "App portals", "XDG Desktop Portal documentation"},
    {"xdg-permission-store", "Keeps the permissions the user granted to programs through portals.",
     "App portals", "XDG Desktop Portal documentation"},
    {"at-spi-bus-launcher", "Starts the accessibility bus that screen readers and other assistive tools use.",
     "Accessibility", "AT-SPI documentation"},
    {"at-spi2-registryd",
     "Keeps the registry of accessible programs and forwards their events to assistive tools.",
     "Accessibility", "AT-SPI documentation"},
    {"udisksd", "Manages disks, partitions and mounts on behalf of desktop programs.", "Disks and mounting",
     "udisksd(8)"},
    {"upowerd", "Reports batteries, power supplies and their charge to desktop programs.", "Power",
     "upowerd(8)"},
    {"packagekitd", "Installs, removes and updates software packages on behalf of desktop programs.",
     "Software updates", "PackageKit documentation"},
    {"fwupd", "Finds and installs firmware updates for the machine's devices.", "Firmware updates",
     "fwupd documentation"},
    {"snapd", "Installs, updates and runs snap packages.", "Package management", "snapd documentation"},
    {"cupsd", "Runs the print queues and sends print jobs to printers.", "Printing", "cupsd(8)"},
    {"cups-browsed", "Finds printers shared on the network and adds print queues for them.", "Printing",
     "cups-browsed(8)"},
    {"cron", "Runs commands at the times set in the system's and users' crontabs.", "Scheduled tasks",
     "cron(8)"},
    {"crond", "Runs commands at the times set in the system's and users' crontabs.", "Scheduled tasks",
     "cron(8)"},
    {"rsyslogd", "Writes log messages to files and forwards them to other systems.", "System logging",
     "rsyslogd(8)"},
    {"sshd", "Accepts secure shell connections and starts a login session for each.", "Remote login",
     "sshd(8)"},
    {"agetty", "Shows the login prompt on a text console or serial line.", "Login terminals", "agetty(8)"},
    {"chronyd", "Keeps the system clock in step with network time servers.", "Time sync", "chronyd(8)"},
}};

// Where the packages of Debian, Ubuntu and Fedora put these daemons: the program folders, the private program
// folders below /usr/lib and /usr/libexec, and the folders of a system that keeps /bin, /sbin and /lib apart
// from /usr. Nothing below /usr/local, /opt or a home folder: any user or installer may put a file of any
// name there.
constexpr std::array<std::string_view, 7> folders = {"/usr/bin/", "/usr/sbin/", "/usr/libexec/", "/usr/lib/",
                                                     "/bin/",     "/sbin/",     "/lib/"};

// Built once on first use (thread-safe static initialisation) and never changed.
const std::unordered_map<std::string_view, const ProcessCatalog::Entry*>& byName() {
    // The index holds pointers into the static table and keys that view the names there, so it
    // copies no row and stays valid for as long as the program runs. The lambda runs on the first
    // call alone; later calls get the finished map.
    static const auto table = [] {
        std::unordered_map<std::string_view, const ProcessCatalog::Entry*> map;
        // The reference matters: with a copy of the row, the stored address would point at a loop
        // variable that is gone after the iteration. Should two rows share a name, emplace keeps
        // the first and ignores the later one, so a second row of the same name would never be
        // found by match.
        for (const auto& row : rows)
            map.emplace(row.name, &row);
        return map;
    }();
    return table;
}

} // namespace

// The manual page or documentation title followed by the catalogue's version, for instance
// "sshd(8) · catalog v2" for the sshd row. The version is plain text here and is not derived from
// the table.
std::string ProcessCatalog::Entry::source() const {
    return fmt::format("{} \u00B7 catalog v2", manual);
}

// A view of the static table in the order it is written, not a copy: it stays valid for the whole
// run and its rows are read-only.
std::span<const ProcessCatalog::Entry> ProcessCatalog::entries() {
    return rows;
}

// Takes the process name rather than a path, so nothing about the folder is checked here: a
// program of the same name from anywhere gives true. Use match where the location has to count.
bool ProcessCatalog::isFileIndexer(std::string_view processName) {
    // An empty text is a prefix of every name, so it is turned away before any prefix comparison.
    if (processName.empty()) return false;
    // The kernel keeps just the first bytes of a long process name. A name exactly as long as that
    // limit may therefore be a cut one, while a shorter name is known to be whole.
    const bool cut = processName.size() == native::kernelNameLimit;
    for (const auto& row : rows) {
        // Filtering by category first keeps a cut name from matching a daemon of another kind that
        // starts with the same letters. It also means that a new indexer row must use the
        // fileIndexing constant to be recognised.
        if (row.category != fileIndexing) continue;
        // With a limit of 15, "tracker-miner-fs-3" arrives as "tracker-miner-f" and matches by
        // prefix, and "localsearch-extractor-3" arrives as "localsearch-ext". A shorter "baloo" is
        // not taken for a cut name and has to equal a row in full, so it gives false.
        if (row.name == processName || (cut && row.name.starts_with(processName))) return true;
    }
    return false;
}

// Gives the catalogue row for an executable path, or nothing when the path has a dot component,
// starts with none of the listed folders or ends in an unlisted name. For
// "/usr/lib/systemd/systemd-logind" the prefix "/usr/lib/" fits, the last component is
// "systemd-logind", and that row is returned. "/usr/local/bin/sshd" fits no prefix and gives
// nothing, although the name is listed.
std::optional<ProcessCatalog::Entry> ProcessCatalog::match(std::string_view executable) {
    // One pass over the components (empty ones dropped): refuse ".." and "." and remember the last.
    std::string_view last;
    bool dotDot = false, dot = false;
    std::string_view rest = executable;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        // Without a further slash the position is npos, and substr then takes all that is left.
        // The view points into the caller's text, so it survives the shortening of rest below.
        const std::string_view component = rest.substr(0, slash);
        // Steps past the slash as well; after the last component it empties rest, which ends the
        // loop.
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        // Leading and doubled slashes yield empty components. Skipping them keeps last on a real
        // name: "/usr/bin//cupsd" still ends in "cupsd".
        if (component.empty()) continue;
        if (component == "..") dotDot = true;
        if (component == ".") dot = true;
        last = component;
    }
    // The folder test below compares plain text and resolves nothing. "/usr/bin/../../home/sshd"
    // starts with "/usr/bin/" yet names a file in another folder, so such a path has to be refused
    // before that test.
    if (dotDot || dot) return std::nullopt;

    bool underSystem = false;
    // The prefixes end in a slash, so whole folder names are compared: "/usr/lib64/sshd" does not
    // fit "/usr/lib/". Deeper folders do fit, as with "/usr/lib/systemd/". A relative path fits
    // none, since all prefixes start at the root.
    for (const auto prefix : folders)
        if (executable.starts_with(prefix)) {
            underSystem = true;
            break;
        }
    // An empty path also ends here, having neither a known folder nor a last component.
    if (!underSystem || last.empty()) return std::nullopt;

    const auto& table = byName();
    // The name must match in full and in case: "Xorg" is found, "xorg" is not. No cut names are
    // considered here, unlike in isFileIndexer, because a path carries the full file name.
    const auto it = table.find(last);
    if (it == table.end()) return std::nullopt;
    // Returns a copy of the row, so the caller holds no pointer into the index.
    return *it->second;
}

} // namespace pv
