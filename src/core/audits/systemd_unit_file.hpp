#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// A systemd unit file as the service manager reads it: "[Section]" headers, "Key=Value" assignments with
// the white space around both trimmed, "#" and ";" comment lines, and a backslash at a line's end joining
// the next line with a space (comment lines inside such a run are dropped). Only reads; the manager's
// drop-ins and specifiers are not applied.
class SystemdUnitFile {
public:
    // Nothing for text that is no unit file: bytes that are not UTF-8 or hold a zero byte, or an assignment
    // before the first section header.
    static std::optional<SystemdUnitFile> parse(std::string_view text);

    // The last assignment of the key in the section, or nothing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Every assignment of a list key in the section, in order; an empty assignment clears those before it.
    std::vector<std::string> values(std::string_view section, std::string_view key) const;

    // The program of an Exec line (ExecStart= and its kin): its first word after the prefixes "@", "-",
    // ":", "+" and "!" (in any combination) are dropped, unquoted and unescaped by the manager's rules.
    // Nothing when the line holds no word or its quoting is broken.
    static std::optional<std::string> commandProgram(std::string_view line);
    // Every word of an Exec line, the program first, by the same rules; nothing when its quoting is broken or
    // it holds no program.
    static std::optional<std::vector<std::string>> commandWords(std::string_view line);

private:
    struct Assignment {
        std::string section, key, value;
    };
    std::vector<Assignment> assignments_;
};

} // namespace pv
