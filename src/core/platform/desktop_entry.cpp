/*
 * Reads and writes desktop entry text and finds an entry's file from its id. Parsing runs through
 * walkKeyFile, which splits the text into groups and keys and hands them to callbacks that keep
 * what they want. Exec= has two layers of quoting: unescaped() undoes the string escapes first,
 * then arguments() splits the command line; execArgument() applies both in the opposite order. Id
 * searches go through IdSearch, which pays for each stat from a Budget the caller may share, so an
 * empty answer has to be read together with the budget's exhausted flag.
 */
#include "platform/desktop_entry.hpp"

#include "common/text.hpp"
#include "common/user_folders.hpp"

#include <set>
#include <utility>

#include <sys/stat.h>

namespace pv {
namespace {

constexpr std::string_view entryGroup = "Desktop Entry";
constexpr std::string_view suffix = ".desktop";
// Deeper than any applications folder nests its entries.
constexpr int maximumFolderDepth = 16;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips spaces and tabs only, and returns a view into the caller's text.
std::string_view trimmedBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The key-file string escapes. An unknown escape is kept as written rather than failing the whole file.
std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

// Unrecognised text leaves the target alone, so after "true" a second line with "maybe" still
// leaves true.
void setBoolean(bool& target, std::string_view value) {
    value = trimmedBlanks(value);
    if (value == "true" || value == "1") target = true;
    if (value == "false" || value == "0") target = false;
}

// A zero byte would cut the path short at c_str(). A slash is not tested here: fromRelativePath()
// splits at slashes, and find() refuses ids that hold one.
bool isPlainComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

using FolderIdentity = std::pair<dev_t, ino_t>;

// One search for an id in one applications folder. Every stat is paid from the budget; a folder is entered
// once whatever number of paths lead to it, so links back up cannot multiply the readings of the id (k such
// links would otherwise give some k^16 paths to try).
class IdSearch {
public:
    explicit IdSearch(DesktopId::Budget& budget) : budget_(budget) {}

    // The top folder is recorded before the search starts, so a link below that leads back to it
    // is not entered. The set is not cleared, so each search needs a new IdSearch.
    std::optional<std::filesystem::path> in(const std::filesystem::path& folder, std::string_view id) {
        const auto top = folderIdentity(folder);
        if (!top) return std::nullopt;
        entered_.insert(*top);
        return below(folder, id, 0);
    }

private:
    // The status of a path, when the budget still allows the call.
    std::optional<struct stat> status(const std::filesystem::path& path) {
        // An unpaid call and a missing path look the same to the caller; only budget_.exhausted
        // tells them apart.
        if (!budget_.spend()) return std::nullopt;
        struct stat st {};
        // stat follows links, so a link to a regular file counts as one, and a linked folder is
        // known by its target's identity.
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        return st;
    }

    std::optional<FolderIdentity> folderIdentity(const std::filesystem::path& path) {
        const auto st = status(path);
        if (!st || !S_ISDIR(st->st_mode)) return std::nullopt;
        return FolderIdentity{st->st_dev, st->st_ino};
    }

    // Depth first, with the undivided name tried before any split. For "a-b-c" it tries
    // a-b-c.desktop, then folder "a" with "b-c" left over (and inside it folder "b" with "c"), and
    // last folder "a-b" with "c".
    std::optional<std::filesystem::path> below(const std::filesystem::path& folder, std::string_view rest, int depth) {
        auto file = folder / (std::string(rest) + std::string(suffix));
        if (const auto st = status(file); st && S_ISREG(st->st_mode)) return file;
        // At the depth limit the file itself has still been tried; only further subfolders are
        // left out.
        if (depth >= maximumFolderDepth) return std::nullopt;
        for (auto dash = rest.find('-'); dash != std::string_view::npos && !budget_.exhausted;
             dash = rest.find('-', dash + 1)) {
            const std::string_view head = rest.substr(0, dash);
            const std::string_view tail = rest.substr(dash + 1);
            // "-x" has an empty head, which would name the folder itself, and "x-" an empty tail,
            // which would look for a bare ".desktop".
            if (!isPlainComponent(head) || tail.empty()) continue;
            const auto sub = folder / std::string(head);
            const auto identity = folderIdentity(sub);
            // insert() tests and records in one step: second is false when the folder was entered
            // before.
            if (!identity || !entered_.insert(*identity).second) continue;
            if (auto found = below(sub, tail, depth + 1)) return found;
        }
        return std::nullopt;
    }

    // Held by reference, so the calls spent here are seen by the caller and by its next search.
    DesktopId::Budget& budget_;
    std::set<FolderIdentity> entered_;
};

// Walks a key file: each group header (with whether it is the first) and each key line of the form key=value,
// blank lines and comments skipped, the key trimmed and the value's leading blanks dropped. `onGroup` returning
// false ends the walk as not a key file, as does a key before any group. Answers whether the text was a key file.
template <typename OnGroup, typename OnKey>
bool walkKeyFile(std::string_view text, OnGroup onGroup, OnKey onKey) {
    // Left in place, a UTF-8 byte order mark would hide the "[" of the first header, and the text
    // would be refused as a key before any group.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool sawGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed takes all that remains, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Files with CRLF line ends would otherwise carry the carriage return into each value.
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;

        if (line.front() == '[') {
            // The last bracket closes the name; without one, the rest of the line is the name.
            const auto close = line.rfind(']');
            const std::string_view group = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
            // sawGroup is set only after this call, so the callback sees true for the first header
            // alone.
            if (!onGroup(group, !sawGroup)) return false;
            sawGroup = true;
            continue;
        }
        if (!sawGroup) return false; // a key before any group: not a key file

        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && isBlank(value.front()))
            value.remove_prefix(1);
        // Trailing blanks of the value are kept, since they may belong to a string; setBoolean()
        // trims its own.
        onKey(trimmedBlanks(line.substr(0, equals)), value);
    }
    // Empty text, or text of comments alone, is no key file either.
    return sawGroup;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inEntry = false;
    const bool keyFile = walkKeyFile(
        text,
        [&](std::string_view group, bool first) {
            // Set anew at each header, so the keys of a following group, such as an action's own
            // Name or Exec, do not overwrite the entry's.
            inEntry = group == entryGroup;
            // Desktops take a file for an entry only when the entry group comes first.
            return !first || inEntry;
        },
        [&](std::string_view key, std::string_view value) {
            if (!inEntry) return;
            // Keys are compared whole, so a translated one such as Name[de] matches nothing here.
            if (key == "Type") entry.type = unescaped(value);
            else if (key == "Name") entry.name = text::shownText(unescaped(value));
            else if (key == "Icon") entry.icon = unescaped(value);
            else if (key == "Exec") entry.exec = unescaped(value);
            else if (key == "StartupWMClass") entry.startupWMClass = unescaped(value);
            else if (key == "X-Flatpak") entry.flatpak = unescaped(value);
            else if (key == "Hidden") setBoolean(entry.hidden, value);
            else if (key == "NoDisplay") setBoolean(entry.noDisplay, value);
            else if (key == "X-GNOME-Autostart-enabled") setBoolean(entry.autostartEnabled, value);
        });
    if (!keyFile) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::filesystem::path& file, RegularFile::Link link) {
    const auto bytes = RegularFile::read(file, maximumBytes, link);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<std::string> DesktopEntry::groupValue(std::string_view text, std::string_view group,
                                                   std::string_view key) {
    std::optional<std::string> found;
    bool inGroup = false;
    const bool keyFile = walkKeyFile(
        text,
        [&](std::string_view name, bool) {
            inGroup = name == group;
            // Unlike parse(), this accepts any group as the first. The walk goes on to the end,
            // which is why the last value wins.
            return true;
        },
        [&](std::string_view name, std::string_view value) {
            if (inGroup && name == key) found = unescaped(value);
        });
    if (!keyFile) return std::nullopt;
    return found;
}

// One pass with two flags. For the line "my app" %U --x=%f, with the quotes as written, the result
// is my app and --x= : the lone field code never sets started, so finish() drops it.
std::optional<std::vector<std::string>> DesktopEntry::arguments(std::string_view exec) {
    std::vector<std::string> out;
    std::string current;
    bool started = false; // the argument has content or quotes, not only field codes
    bool quoted = false;
    const auto finish = [&] {
        // A moved-from string has no specified content, so the clear() below is needed before it
        // is reused.
        if (started) out.push_back(std::move(current));
        current.clear();
        started = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            finish();
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            // Makes a pair of quotes with nothing between them count as an empty argument.
            started = true;
            continue;
        }
        // Applies outside quotes as well as inside.
        if (c == '\\') {
            if (i + 1 == exec.size()) return std::nullopt;
            current += exec[++i];
            started = true;
            continue;
        }
        // A percent sign at the very end starts no code and is kept as an ordinary character.
        if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                current += '%';
                started = true;
            }
            // Any other field code stands for what the desktop would put there; it is no part of the
            // program and is left out.
            continue;
        }
        current += c;
        started = true;
    }
    if (quoted) return std::nullopt;
    // The last argument has no separator after it to finish it.
    finish();
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> DesktopEntry::program() const {
    auto words = arguments(exec);
    // front() exists because arguments() never returns an empty list; it can still be an empty
    // string, from a leading pair of quotes, and that names no program.
    if (!words || words->front().empty()) return std::nullopt;
    return std::move(words->front());
}

std::string DesktopEntry::escaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (const char c = value[i]) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        // Only a space in first place is at risk of being trimmed; later ones stay readable.
        case ' ': out += i == 0 ? "\\s" : " "; break;
        default: out += c;
        }
    }
    return out;
}

std::string DesktopEntry::execArgument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    // An empty argument needs the quotes too, or arguments() would not see it at all.
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    if (quote) out += '"';
    for (const char c : argument) {
        const bool percent = c == '%';
        const bool escapedInQuotes = quote && (c == '"' || c == '`' || c == '$' || c == '\\');
        // A percent sign is doubled whether quoted or not; the other four take a backslash, and
        // each of them is in the reserved list, so quotes are present whenever they occur.
        if (percent || escapedInQuotes) out += percent ? '%' : '\\';
        out += c;
    }
    if (quote) out += '"';
    // Comes last because a reader undoes it first. The argument a$b becomes "a\$b" in quotes, and
    // the file then holds "a\\$b".
    return escaped(out);
}

std::string DesktopEntry::execCommand(std::string_view program) {
    // "/opt/a%b" gives "env /opt/a%%b".
    return (program.find('%') == std::string_view::npos ? "" : "env ") + execArgument(program);
}

std::optional<std::string> DesktopId::fromRelativePath(std::string_view relative) {
    if (!relative.ends_with(suffix)) return std::nullopt;
    relative.remove_suffix(suffix.size());
    std::string id;
    while (true) {
        const auto slash = relative.find('/');
        const std::string_view component = relative.substr(0, slash);
        // A leading or doubled slash, or a bare ".desktop", shows up here as an empty component.
        if (!isPlainComponent(component)) return std::nullopt;
        id += component;
        if (slash == std::string_view::npos) break;
        id += '-';
        relative.remove_prefix(slash + 1);
    }
    return id;
}

bool DesktopId::isValid(std::string_view id) {
    return !id.empty() && id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

bool DesktopId::Budget::spend() {
    // The flag is set by the first call that cannot be paid, not by the last one that can, so a
    // search that uses up its calls exactly still gives a full answer.
    if (calls == 0) {
        exhausted = true;
        return false;
    }
    --calls;
    return true;
}

std::optional<std::filesystem::path> DesktopId::find(const std::filesystem::path& folder, std::string_view id,
                                                     Budget& budget) {
    // An exhausted budget stays so, and later searches that share it end here without touching the
    // disk.
    if (!isValid(id) || budget.exhausted) return std::nullopt;
    auto found = IdSearch(budget).in(folder, id);
    if (budget.exhausted) return std::nullopt;
    return found;
}

std::optional<std::filesystem::path> DesktopId::find(const std::filesystem::path& folder, std::string_view id) {
    Budget budget;
    return find(folder, id, budget);
}

std::optional<std::filesystem::path> DesktopId::find(const std::vector<std::filesystem::path>& folders,
                                                     std::string_view id, Budget& budget) {
    for (const auto& folder : folders) {
        if (auto file = find(folder, id, budget)) return file;
        if (budget.exhausted) break;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> DesktopId::find(const std::vector<std::filesystem::path>& folders,
                                                     std::string_view id) {
    // One budget covers all the folders together, not one for each.
    Budget budget;
    return find(folders, id, budget);
}

std::vector<std::filesystem::path> DesktopId::applicationFolders() {
    std::vector<std::filesystem::path> folders{UserFolders::dataHome() / "applications"};
    // A listed folder need not exist; find() answers nothing for it and goes on to the next.
    for (const auto& dir : UserFolders::dataDirs())
        folders.push_back(dir / "applications");
    return folders;
}

} // namespace pv
