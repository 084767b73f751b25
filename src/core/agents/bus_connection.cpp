#include "agents/bus_connection.hpp"

#include <systemd/sd-bus.h>

namespace pv {

sd_bus* openBusConnection(const std::string& address) {
    sd_bus* bus = nullptr;
    if (address.empty()) return sd_bus_open_user(&bus) < 0 ? nullptr : bus;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
        return sd_bus_flush_close_unref(bus);
    return bus;
}

} // namespace pv
