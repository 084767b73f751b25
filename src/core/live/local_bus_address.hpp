#pragma once

// The address of a bus that another program hands out (the accessibility bus launcher's GetAddress), taken
// only when it names one local socket. sd-bus would otherwise dial whatever it names for us: `unixexec:`
// runs a program, `tcp:` goes out on the network, `x-machine-*:` enters a container.

#include "common/expected.hpp"

#include <string>
#include <string_view>

namespace pv {

struct LocalBusAddress {
    enum class Kind { path, abstract };
    Kind kind = Kind::path;
    // The socket's file path or abstract name, unescaped.
    std::string name;

    // The one-entry address that reaches exactly this socket, escaped as D-Bus addresses are; any other key
    // the text held (a guid) is left out.
    std::string address() const;

    // Accepts a single `unix:path=` (absolute) or `unix:abstract=` entry; anything else is refused with the
    // reason, worded to follow "its address ".
    static Expected<LocalBusAddress, std::string> parse(std::string_view text);

    bool operator==(const LocalBusAddress&) const = default;
};

} // namespace pv
