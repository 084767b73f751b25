// The single-instance call under a flood of agent status signals: the built program runs (offscreen, on a
// private session bus, with folders of its own) while a sender posts agent status signals as fast as the
// given rate allows, and a caller asks the program's Activate() every 100 ms, as a second launch or the tray
// would. Three floods at the same rate: signals of the usual size, signals whose task label is 1 MiB, and the
// same 1 MiB signals under a member nobody listens to (what the bus daemon's routing alone costs the call).
// Reported for each: the Activate round trips (median, 90th percentile, worst), the signals sent, and the
// program's processor time during the flood and in the 10 s after it.
// Usage: pv_bench_agent_flood_activate [path/to/pulsevorix] [seconds per flood, default 20]
//                                      [signals per second, default 50]

#include "program_on_bus.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int entry(sd_bus_message* m, const char* key, char type, const void* value) {
    const char signature[2] = {type, 0};
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, key);
    if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature);
    if (r >= 0) r = sd_bus_message_append_basic(m, type, value);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// One agent status signal (under `member`) for a process that is not running, its task label `label`.
int post(sd_bus* bus, const std::string& label, const char* member) {
    sd_bus_message* m = nullptr;
    const std::int32_t pid = 3'999'999;
    const std::uint64_t started = 1'700'000'000'000'000ULL;
    const double timestamp = static_cast<double>(std::time(nullptr));
    int r = sd_bus_message_new_signal(bus, &m, "/com/brightfold/pulsevorix", "com.brightfold.pulsevorix", member);
    if (r >= 0) r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    if (r >= 0) r = entry(m, "pid", SD_BUS_TYPE_INT32, &pid);
    if (r >= 0) r = entry(m, "started", SD_BUS_TYPE_UINT64, &started);
    if (r >= 0) r = entry(m, "provider", SD_BUS_TYPE_STRING, "Claude");
    if (r >= 0) r = entry(m, "event", SD_BUS_TYPE_STRING, "PreToolUse");
    if (r >= 0) r = entry(m, "timestamp", SD_BUS_TYPE_DOUBLE, &timestamp);
    if (r >= 0) r = entry(m, "taskLabel", SD_BUS_TYPE_STRING, label.c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
    return r;
}

double activateMillis(sd_bus* bus) {
    const auto start = Clock::now();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus, "com.brightfold.pulsevorix.App", "/com/brightfold/pulsevorix/App",
                                     "com.brightfold.pulsevorix.App", "Activate", &error, &reply, "");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (r < 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Phase {
    std::vector<double> calls;
    long sent = 0;
    int failed = 0;
    double cpuDuring = 0, cpuAfter = 0;
};

Phase flood(const std::string& address, pid_t program, const std::string& label, int seconds, int perSecond,
            const char* member = "AgentStatus") {
    Phase phase;
    std::atomic<bool> flooding{true};
    std::thread sender([&] {
        sd_bus* bus = pv::bench::connectTo(address);
        if (!bus) return;
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        for (long n = 0; Clock::now() < end; ++n) {
            if (post(bus, label, member) >= 0) ++phase.sent;
            sd_bus_flush(bus);
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (n + 1) / perSecond));
        }
        sd_bus_flush_close_unref(bus);
        flooding = false;
    });
    sd_bus* caller = pv::bench::connectTo(address);
    const double cpuStart = processorSeconds(program);
    while (caller && flooding) {
        const double ms = activateMillis(caller);
        if (ms < 0)
            ++phase.failed;
        else
            phase.calls.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sender.join();
    const double cpuEnd = processorSeconds(program);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    phase.cpuDuring = cpuEnd - cpuStart;
    phase.cpuAfter = processorSeconds(program) - cpuEnd;
    sd_bus_flush_close_unref(caller);
    return phase;
}

void report(const char* name, Phase phase) {
    std::sort(phase.calls.begin(), phase.calls.end());
    const auto at = [&](double q) {
        return phase.calls.empty() ? 0.0 : phase.calls[static_cast<std::size_t>(q * (phase.calls.size() - 1))];
    };
    std::printf("%-26s %7ld %6zu %6d %9.1f %9.1f %9.1f %8.2f %8.2f\n", name, phase.sent, phase.calls.size(), phase.failed,
                at(0.5), at(0.9), phase.calls.empty() ? 0.0 : phase.calls.back(), phase.cpuDuring, phase.cpuAfter);
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : "build/src/app/pulsevorix";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const int perSecond = argc > 3 ? std::atoi(argv[3]) : 50;
    if (seconds < 1 || seconds > 600 || perSecond < 1 || perSecond > 100'000) {
        std::fprintf(stderr, "seconds: 1..600, signals per second: 1..100000\n");
        return 2;
    }
    pv::bench::ProgramOnBus launched(program);
    if (launched.busAddress().empty()) {
        std::fprintf(stderr, "dbus-daemon is not available\n");
        return 1;
    }
    const pid_t pid = launched.launchFirst();
    if (pid < 0) {
        std::fprintf(stderr, "the program did not take its bus name\n");
        return 1;
    }
    // The first sampling pass starts the agent listener.
    std::this_thread::sleep_for(std::chrono::seconds(5));

    std::printf("Activate() every 100 ms during %d s of agent status signals at %d a second\n", seconds, perSecond);
    std::printf("%-26s %7s %6s %6s %9s %9s %9s %8s %8s\n", "flood", "sent", "calls", "failed", "median ms", "p90 ms",
                "worst ms", "cpu s", "after s");
    const std::string& address = launched.busAddress();
    report("signals of usual size", flood(address, pid, "Fix the build", seconds, perSecond));
    report("signals with 1 MiB label", flood(address, pid, std::string(1 << 20, 'x'), seconds, perSecond));
    report("1 MiB, heard by no one", flood(address, pid, std::string(1 << 20, 'x'), seconds, perSecond, "Unheard"));
    return 0;
}
