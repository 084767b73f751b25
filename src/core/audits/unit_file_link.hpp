#pragma once

// What an entry of a systemd unit folder stands for, read as the service manager reads it: a unit file; an
// alias, that is a link to a unit file of the same type in one of the unit folders (`foo.service ->
// bar.service`), which is the unit it names; or a masked unit, a link to /dev/null or an empty file, which
// is never loaded. Links are followed a few levels at most, and only while each one stays in the unit
// folders given; anything else is unresolved. Only link texts and file types are read here, never a file.

#include <span>
#include <string>

namespace pv {

struct UnitFileLink {
    enum class Kind { file, alias, masked, unresolved };

    // Links followed from the entry before it is given up.
    static constexpr int maxLinks = 4;

    Kind kind = Kind::unresolved;
    // The file to read: the entry itself when it is no link (whatever it is), the regular file an alias
    // leads to; empty for a masked or unresolved entry.
    std::string target;

    // `entry`: an absolute path in a unit folder; `unitFolders`: the absolute folders its links may lead into.
    static UnitFileLink resolve(const std::string& entry, std::span<const std::string> unitFolders);
};

} // namespace pv
