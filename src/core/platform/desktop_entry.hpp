#pragma once

#include "common/regular_file.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What the program reads of a desktop entry file (an application's .desktop file, an autostart entry): the
// untranslated keys of its [Desktop Entry] group. The file must start with that group, as desktops require;
// comments and blank lines may come first. String values have the key-file escapes (\s \n \t \r \\)
// undone; a key given twice keeps its last value. Pure; any thread.
struct DesktopEntry {
    // Entries are small: the largest real ones, with every translation, stay well below this.
    static constexpr std::uint64_t maximumBytes = 64 * 1024;

    std::string type;           // "Application", "Link", "Directory"; empty when absent
    std::string name;           // Name=, cleaned for showing (text::shownText); empty when absent
    std::string icon;           // Icon=: a theme icon name, or an absolute path to a picture
    std::string exec;           // Exec=, before the command-line quoting rules are applied
    std::string startupWMClass; // StartupWMClass=: the class its windows carry
    std::string flatpak;        // X-Flatpak=: the Flatpak application id of an exported entry
    bool hidden = false;        // Hidden=true: the entry counts as deleted
    bool noDisplay = false;     // NoDisplay=true: installed, but not shown in menus
    bool autostartEnabled = true; // false only for X-GNOME-Autostart-enabled=false

    // Nothing when the text does not start with a [Desktop Entry] group. A boolean key reads "true" or
    // "false" (or 1 and 0, as desktops accept); anything else keeps its default.
    static std::optional<DesktopEntry> parse(std::string_view text);

    // Reads and parses one file: opened without blocking, only a regular file of at most maximumBytes.
    // With Link::refuse a link at the file's own name is refused; the application folders follow links,
    // since Flatpak exports its apps' entries as links.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file,
                                            RegularFile::Link link = RegularFile::Link::refuse);

    // The value of an untranslated key in any group of a key file in the same format (a Flatpak app's
    // "metadata" is one), escapes undone, the last one when given twice; nothing when the group or key is
    // absent or the text is no key file (a key before any group).
    static std::optional<std::string> groupValue(std::string_view text, std::string_view group, std::string_view key);

    // Exec= split into arguments by the desktop-entry rules: separated by spaces, an argument may be quoted
    // with double quotes, in which a backslash escapes the next character; field codes (%f, %U, ...) are
    // removed, an argument that was only a field code is dropped, and %% is a percent sign. Nothing when
    // the line cannot be split (an unterminated quote, a trailing backslash) or holds no argument.
    static std::optional<std::vector<std::string>> arguments(std::string_view exec);

    // The program Exec= starts: its first argument as written (a bare name is looked up in PATH by the
    // desktop; this does not). Nothing when Exec= is absent or cannot be split.
    std::optional<std::string> program() const;

    // A string value as a file writes it: backslash, line feed, tab and carriage return escaped, and a
    // leading space written "\s" so that no reader trims it. TryExec= takes a path in this form.
    static std::string escaped(std::string_view value);

    // One argument of Exec= as a file writes it, so that arguments() gives it back: a percent sign doubled
    // (it would start a field code), the whole argument in double quotes when it holds a character the
    // Exec rules reserve (a space, a quote, $, ...; inside, ", `, $ and \ take a backslash), then escaped
    // as a string value.
    static std::string execArgument(std::string_view argument);
    // Exec= that starts `program` with no arguments. A path with a percent sign goes through env: GLib looks
    // for the program by its first word before it turns "%%" into "%", finds none and drops the entry, while
    // env gets the path the desktop has expanded.
    static std::string execCommand(std::string_view program);

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// Desktop ids: an entry's id is its path below an applications folder without ".desktop", with every "/"
// turned into "-" ("kde4/okular.desktop" is "kde4-okular"). Any thread.
struct DesktopId {
    // File-system calls one search for an id may make: an id of a unit name (at most 255 bytes, so at most
    // 127 dashes) costs one call per dash in a folder without subfolders, and real subfolders add a few.
    static constexpr std::size_t maximumCallsPerId = 1024;

    // What searches may still spend. Shared by the searches of one reader, so that hostile folders cost a
    // bounded amount however many ids meet them. A search that needs a call when none is left stops and
    // sets `exhausted`: its "nothing" then means "not known", and the caller must not take a later folder's
    // file instead.
    struct Budget {
        std::size_t calls = maximumCallsPerId;
        bool exhausted = false;
        // Takes one call; false (and exhausted) when none was left.
        bool spend();
    };

    // The id of a file at `relative` below an applications folder; nothing unless it ends in ".desktop"
    // and every component is a plain name (not empty, "." or "..").
    static std::optional<std::string> fromRelativePath(std::string_view relative);

    // Whether `id` can name an entry: not empty, no "/" and no zero byte.
    static bool isValid(std::string_view id);

    // The file of `id` in one applications folder: "<id>.desktop" itself, else a subfolder reading of it
    // where some of its "-" stand for "/" ("a-b-c" may be "a/b-c.desktop" or "a/b/c.desktop"). Only
    // subfolders that exist are entered, and no component may be "." or "..", so the file always lies
    // below the folder. Each folder is entered once, known by device and inode: a link to a folder the
    // search has been in already (a link back up, "ln -s . a") is not entered, since every reading of the
    // id through it was or will be tried from the folder itself. Nothing when no such regular file (or link
    // to one) exists, or when `budget` ran out first.
    static std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view id,
                                                     Budget& budget);
    // The same with a budget of its own.
    static std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view id);

    // The same over the applications folders in search order: the first folder that has it. Nothing when the
    // budget ran out before a file was found, even where a later folder has one.
    static std::optional<std::filesystem::path> find(const std::vector<std::filesystem::path>& folders,
                                                     std::string_view id, Budget& budget);
    static std::optional<std::filesystem::path> find(const std::vector<std::filesystem::path>& folders,
                                                     std::string_view id);

    // The applications folders in search order: $XDG_DATA_HOME/applications first, then each
    // $XDG_DATA_DIRS folder's. Read from the environment on every call.
    static std::vector<std::filesystem::path> applicationFolders();
};

} // namespace pv
