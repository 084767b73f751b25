/*
 * Turns the text of a unit file into a flat list of section, key and value, and splits command
 * lines into words. parse makes one pass over the lines, gathering continued ones in a buffer
 * until the assignment is complete. The lookups then walk that list in file order, which is what
 * lets a later assignment override or clear an earlier one. commandWords is separate from this: it
 * takes a value as parse left it, with quotes and escapes still in place.
 */
#include "audits/systemd_unit_file.hpp"

#include "common/text.hpp"

namespace pv {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Plain loops: a padded line (a long comment) must not cost a library call per character.
std::string_view stripped(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One C-style escape after a backslash at `s[i]`; advances `i` past it. False for an escape the manager
// refuses (a lone backslash at the end, a broken \x).
bool unescape(std::string_view s, std::size_t& i, std::string& out) {
    if (i + 1 >= s.size()) return false;
    const char c = s[i + 1];
    i += 2;
    switch (c) {
    case 'a': out += '\a'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'v': out += '\v'; return true;
    case 's': out += ' '; return true;
    case 'x': {
        // `i` already stands after the "x" here, and both digits must be present: \x41 gives 4 *
        // 16 + 1 = 65, the letter "A". \x00 is refused, so this form never puts a zero byte into a
        // word.
        if (i + 2 > s.size()) return false;
        const int high = hexDigit(s[i]);
        const int low = hexDigit(s[i + 1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        return true;
    }
    default: out += c; return true; // \\, \", \', and any other character stand for themselves
    }
}

} // namespace

std::optional<SystemdUnitFile> SystemdUnitFile::parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || !text::isValidUtf8(text)) return std::nullopt;
    SystemdUnitFile file;
    std::string section;
    std::string pending; // a line continued by a trailing backslash
    bool continuing = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        if (line.starts_with('#') || line.starts_with(';')) { // also inside a continued line
            if (end == text.size()) break;
            continue;
        }
        const std::string_view bare = stripped(line);
        // A blank line is skipped only outside a continued run. Inside one it falls through, adds
        // nothing and completes the assignment.
        if (!continuing && bare.empty()) {
            if (end == text.size()) break;
            continue;
        }
        // Inside a continued run a line starting with "[" is part of the value, not a header.
        if (!continuing && bare.starts_with('[')) {
            if (!bare.ends_with(']')) return std::nullopt;
            section = std::string(bare.substr(1, bare.size() - 2));
            if (end == text.size()) break;
            continue;
        }
        // The backslash is replaced by a space, so "ExecStart=/bin/a \" followed by "b" is stored
        // as one value in which the two words stay apart.
        if (bare.ends_with('\\')) {
            pending += std::string(bare.substr(0, bare.size() - 1)) + " ";
            continuing = true;
            if (end == text.size()) break;
            continue;
        }
        pending += std::string(bare);
        continuing = false;
        // Only the first "=" splits, so "Environment=A=b" has the key "Environment" and the value
        // "A=b". A line without one is dropped.
        const auto equals = pending.find('=');
        if (equals != std::string::npos) {
            if (section.empty()) return std::nullopt;
            file.assignments_.push_back({section, std::string(stripped(std::string_view(pending).substr(0, equals))),
                                         std::string(stripped(std::string_view(pending).substr(equals + 1)))});
        }
        pending.clear();
        if (end == text.size()) break;
    }
    // Text is left over when the file ends inside a continued run, for example with a backslash on
    // its last line; without this step that last assignment would be lost.
    if (continuing && !pending.empty()) {
        const auto equals = pending.find('=');
        if (equals != std::string::npos && !section.empty())
            file.assignments_.push_back({section, std::string(stripped(std::string_view(pending).substr(0, equals))),
                                         std::string(stripped(std::string_view(pending).substr(equals + 1)))});
    }
    return file;
}

// An empty last assignment is returned as an empty string, which differs from the nothing returned
// for an absent key.
std::optional<std::string> SystemdUnitFile::value(std::string_view section, std::string_view key) const {
    std::optional<std::string> found;
    for (const auto& a : assignments_)
        if (a.section == section && a.key == key) found = a.value;
    return found;
}

std::vector<std::string> SystemdUnitFile::values(std::string_view section, std::string_view key) const {
    std::vector<std::string> found;
    for (const auto& a : assignments_) {
        if (a.section != section || a.key != key) continue;
        // With the values "a", "", "b" in that order, only "b" remains.
        if (a.value.empty())
            found.clear();
        else
            found.push_back(a.value);
    }
    return found;
}

std::optional<std::vector<std::string>> SystemdUnitFile::commandWords(std::string_view line) {
    std::size_t i = line.find_first_not_of(" \t\n");
    if (i == std::string_view::npos) return std::nullopt;
    // The prefixes that change how the manager runs the command, not which program it runs.
    while (i < line.size() && std::string_view("@-:+!").find(line[i]) != std::string_view::npos)
        ++i;
    std::vector<std::string> words;
    while (i < line.size()) {
        // Quotes may open and close in the middle of a word: a"b c"d is the single word "ab cd".
        std::string word;
        char quote = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (quote == 0 && (c == ' ' || c == '\t' || c == '\n')) break;
            // Handled before the quotes, so an escaped quote neither opens nor closes anything.
            // unescape moves `i` itself, hence the continue past the ++i below.
            if (c == '\\') {
                if (!unescape(line, i, word)) return std::nullopt;
                continue;
            }
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
            } else if (c == quote) {
                // Only the kind of quote that opened the run closes it; the other kind inside is
                // an ordinary character.
                quote = 0;
            } else {
                word += c;
            }
            ++i;
        }
        if (quote != 0) return std::nullopt;
        words.push_back(std::move(word));
        i = line.find_first_not_of(" \t\n", i);
        if (i == std::string_view::npos) break;
    }
    // The first word is empty when white space follows the prefixes, as in "- /bin/a", or when it
    // is just a pair of quotes. Later words may be empty, since "" is a valid argument.
    if (words.empty() || words.front().empty()) return std::nullopt;
    return words;
}

std::optional<std::string> SystemdUnitFile::commandProgram(std::string_view line) {
    auto words = commandWords(line);
    if (!words) return std::nullopt;
    return std::move(words->front());
}

} // namespace pv
