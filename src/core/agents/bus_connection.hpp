#pragma once

// A client connection to a D-Bus bus, made with sd-bus.

#include <string>

struct sd_bus;

namespace pv {

// A started client connection to the bus at `address`, or to the user's session bus when `address` is empty
// (DBUS_SESSION_BUS_ADDRESS); nothing when it cannot be reached. The caller owns it
// (sd_bus_flush_close_unref).
sd_bus* openBusConnection(const std::string& address);

} // namespace pv
