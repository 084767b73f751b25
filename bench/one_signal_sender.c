/* The floor the agent hook is measured against: a minimal C program that posts one agent status signal of
 * the same shape (an a{sv} dictionary with pid, started, provider, event, timestamp and sessionKey) on the
 * session bus with sd-bus and waits until the bus has taken it, as the hook does. It reads nothing and
 * looks for no agent. Used by bench/agent_hook.sh. */
#include <systemd/sd-bus.h>

#include <stdint.h>
#include <time.h>
#include <unistd.h>

static int entry(sd_bus_message* m, const char* key, char type, const void* value) {
    const char signature[2] = {type, 0};
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, key);
    if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature);
    if (r >= 0) r = sd_bus_message_append_basic(m, type, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int main(void) {
    sd_bus* bus = NULL;
    sd_bus_message* m = NULL;
    if (sd_bus_open_user(&bus) < 0) return 0;
    const int32_t pid = (int32_t)getppid();
    const uint64_t started = 1700000000000000u;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const double timestamp = (double)now.tv_sec + (double)now.tv_nsec / 1e9;
    int r = sd_bus_message_new_signal(bus, &m, "/com/brightfold/pulsevorix", "com.brightfold.pulsevorix",
                                      "AgentStatus");
    if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    if (r >= 0) r = entry(m, "pid", SD_BUS_TYPE_INT32, &pid);
    if (r >= 0) r = entry(m, "started", SD_BUS_TYPE_UINT64, &started);
    if (r >= 0) r = entry(m, "provider", SD_BUS_TYPE_STRING, "Codex");
    if (r >= 0) r = entry(m, "event", SD_BUS_TYPE_STRING, "PreToolUse");
    if (r >= 0) r = entry(m, "timestamp", SD_BUS_TYPE_DOUBLE, &timestamp);
    if (r >= 0)
        r = entry(m, "sessionKey", SD_BUS_TYPE_STRING,
                  "5d41402abc4b2a76b9719d911017c5925d41402abc4b2a76b9719d911017c592");
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_send(bus, m, NULL);
    if (r >= 0) r = sd_bus_flush(bus);
    sd_bus_message_unref(m);
    sd_bus_flush_close_unref(bus);
    return 0;
}
