// A program of its own that takes a bus name and answers the method a program would call on it, as any
// process of the user may: the stand-in for a process that holds PulseVorix's name without being PulseVorix.
//
// Usage: pv_bus_name_squatter <bus address> <name> <object path> <interface> <method>
// Writes "ready" on standard output once it holds the name, and "called" before each answer. Ends when its
// standard input closes or the bus goes away.

#include <systemd/sd-bus.h>

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

int called(sd_bus_message* call, void*, sd_bus_error*) {
    std::fputs("called\n", stdout);
    std::fflush(stdout);
    return sd_bus_reply_method_return(call, "");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0)
        return 1;
    const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD(argv[5], "", "", &called, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    if (sd_bus_add_object_vtable(bus, nullptr, argv[3], argv[4], vtable, nullptr) < 0 ||
        sd_bus_request_name(bus, argv[2], 0) < 0)
        return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r > 0) continue;
        pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) break;
        if (fds[1].revents & (POLLIN | POLLHUP)) break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
