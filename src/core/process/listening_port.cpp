/*
 * Turns a raw probe reading into a checked port record, builds the texts it is identified and
 * shown by, and hashes it for unordered containers.
 */
#include "process/listening_port.hpp"

#include "pv_process.h"

#include <cstring>
#include <fmt/format.h>

namespace pv {

std::string ListeningPort::id() const {
    return fmt::format("{}:{}:{}", transport, address, port);
}

std::string ListeningPort::endpoint() const {
    // A colon marks an IPv6 address, whose brackets keep its last group apart from the port.
    if (address.find(':') != std::string::npos) return fmt::format("[{}]:{}", address, port);
    return fmt::format("{}:{}", address, port);
}

std::string_view ListeningPort::scope() const {
    return loopback ? "Localhost" : "Non-loopback bind";
}

std::optional<ListeningPort> ListeningPort::fromProbe(const PVPort& probe) {
    std::string_view transport;
    if (probe.protocol == 6)
        transport = tcp;
    else if (probe.protocol == 17)
        transport = udp;
    else
        return std::nullopt;
    const std::size_t length = strnlen(probe.address, sizeof probe.address);
    // Without a terminator inside the array the text may be cut short, so it is refused like an
    // empty one.
    if (length == 0 || length == sizeof probe.address) return std::nullopt;
    return ListeningPort{probe.port, std::string(transport), std::string(probe.address, length),
                         probe.loopback != 0};
}

} // namespace pv

// Mixes the same four fields that equality compares, so equal ports hash alike.
std::size_t std::hash<pv::ListeningPort>::operator()(const pv::ListeningPort& p) const noexcept {
    std::size_t h = std::hash<uint16_t>{}(p.port);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(p.transport));
    mix(std::hash<std::string>{}(p.address));
    mix(std::hash<bool>{}(p.loopback));
    return h;
}
