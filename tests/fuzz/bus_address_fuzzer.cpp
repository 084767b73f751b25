// A bus address as a peer owning the accessibility bus launcher's name may hand it out. Whatever it holds,
// the reader either refuses it or dials exactly one local socket, named as it was checked.

#include "live/local_bus_address.hpp"

#include <cstdint>
#include <string_view>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = LocalBusAddress::parse(text);
    if (!parsed) {
        if (parsed.error().empty() || parsed.error().size() > 80) __builtin_trap();
        return 0;
    }
    const std::string address = parsed->address();
    const bool path = parsed->kind == LocalBusAddress::Kind::path;
    if (!address.starts_with(path ? "unix:path=" : "unix:abstract=")) __builtin_trap();
    if (address.find_first_of(",;") != std::string::npos) __builtin_trap();
    if (parsed->name.empty() || parsed->name.size() > 107 || parsed->name.find('\0') != std::string::npos)
        __builtin_trap();
    if (path && parsed->name.front() != '/') __builtin_trap();
    // What is dialled reads back as the socket that was checked.
    const auto again = LocalBusAddress::parse(address);
    if (!again || !(*again == *parsed)) __builtin_trap();
    return 0;
}
