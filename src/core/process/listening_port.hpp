#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct PVPort;

namespace pv {

// One listening TCP socket or bound UDP socket of a process.
struct ListeningPort {
    static constexpr std::string_view tcp = "TCP";
    static constexpr std::string_view udp = "UDP";

    uint16_t port = 0;
    std::string transport; // "TCP" or "UDP"
    std::string address;   // numeric text
    bool loopback = false;

    friend bool operator==(const ListeningPort&, const ListeningPort&) = default;

    // "UDP:0.0.0.0:5353"
    std::string id() const;
    // "[::1]:8080" for an IPv6 address, "127.0.0.1:8080" otherwise.
    std::string endpoint() const;
    // "Localhost" or "Non-loopback bind".
    std::string_view scope() const;

    // The record of one probe reading; empty for a protocol other than TCP or UDP or an empty address.
    static std::optional<ListeningPort> fromProbe(const PVPort& probe);
};

} // namespace pv

template <> struct std::hash<pv::ListeningPort> {
    std::size_t operator()(const pv::ListeningPort& port) const noexcept;
};
