// Later launches of the program while a peer floods the single-instance name: the built program runs (offscreen,
// on a private session bus, with folders of its own) while a sender addresses messages of 1 MiB to
// com.brightfold.pulsevorix.App at the given rates (calls of Activate with an argument, calls of a member it
// does not have, and signals with the name as destination, in turn), and the program is launched again and
// again, as a user would click its icon. Reported for each rate: the messages sent, how the later launches
// ended (brought the first forward, refused, or still running beside it after 30 s: a second instance), and
// the time each launch took (median, worst; a launch still running counts as never).
// Usage: pv_bench_single_instance_flood [path/to/pulsevorix] [launches per rate, default 10] [rates..., default
//                                       0 50 200 messages a second]

#include "program_on_bus.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto launchCeiling = std::chrono::seconds(30);

int sendOne(sd_bus* bus, long n, const std::string& payload) {
    constexpr const char* name = "com.brightfold.pulsevorix.App";
    constexpr const char* path = "/com/brightfold/pulsevorix/App";
    sd_bus_message* m = nullptr;
    int r = n % 3 == 2 ? sd_bus_message_new_signal(bus, &m, path, name, "Activate")
                       : sd_bus_message_new_method_call(bus, &m, name, path, name, n % 3 == 0 ? "Activate" : "Refresh");
    if (r >= 0 && n % 3 == 2) r = sd_bus_message_set_destination(m, name);
    if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
    if (r >= 0) r = sd_bus_message_append(m, "s", payload.c_str());
    if (r >= 0) r = sd_bus_send(bus, m, nullptr);
    sd_bus_message_unref(m);
    return r;
}

struct Launches {
    long sent = 0;
    int activated = 0, refused = 0, beside = 0, other = 0;
    std::vector<double> seconds; // ended launches
};

Launches measure(pv::bench::ProgramOnBus& program, int rate, int count) {
    Launches result;
    std::atomic<bool> flooding{rate > 0};
    std::thread sender([&] {
        if (rate <= 0) return;
        sd_bus* bus = pv::bench::connectTo(program.busAddress());
        if (!bus) return;
        const std::string payload(1 << 20, 'x');
        const auto start = Clock::now();
        for (long n = 0; flooding; ++n) {
            if (sendOne(bus, n, payload) >= 0) ++result.sent;
            sd_bus_flush(bus);
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * (n + 1) / rate));
        }
        sd_bus_flush_close_unref(bus);
    });
    if (rate > 0) std::this_thread::sleep_for(std::chrono::seconds(2)); // the flood under way
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const pid_t pid = program.launch();
        int status = 0;
        bool ended = false;
        while (!(ended = program.ended(pid, &status)) && Clock::now() - start < launchCeiling)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (!ended) {
            ++result.beside;
            program.end(pid);
        } else {
            result.seconds.push_back(took);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                ++result.activated;
            else if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
                ++result.refused;
            else
                ++result.other;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    flooding = false;
    sender.join();
    std::sort(result.seconds.begin(), result.seconds.end());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "build/src/app/pulsevorix";
    const int count = argc > 2 ? std::atoi(argv[2]) : 10;
    std::vector<int> rates;
    for (int i = 3; i < argc; ++i)
        rates.push_back(std::atoi(argv[i]));
    if (rates.empty()) rates = {0, 50, 200};
    if (count < 1 || count > 1000 || std::ranges::any_of(rates, [](int r) { return r < 0 || r > 10'000; })) {
        std::fprintf(stderr, "launches: 1..1000, rates: 0..10000 a second\n");
        return 2;
    }
    pv::bench::ProgramOnBus program(path);
    if (program.busAddress().empty()) {
        std::fprintf(stderr, "dbus-daemon is not available\n");
        return 1;
    }
    const pid_t first = program.launchFirst();
    if (first < 0) {
        std::fprintf(stderr, "the program did not take its bus name\n");
        return 1;
    }
    // Up and answering before the first measure: a launch of its own, with time to spare.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    measure(program, 0, 1);

    std::printf("%d later launches per rate, messages of 1 MiB to the single-instance name\n", count);
    std::printf("%8s %7s %9s %7s %7s %9s %9s\n", "rate/s", "sent", "activated", "refused", "beside", "median s",
                "worst s");
    for (const int rate : rates) {
        const Launches l = measure(program, rate, count);
        const double median = l.seconds.empty() ? 0 : l.seconds[l.seconds.size() / 2];
        std::printf("%8d %7ld %9d %7d %7d %9.2f ", rate, l.sent, l.activated, l.refused + l.other, l.beside, median);
        if (l.beside > 0)
            std::printf("%9s\n", "never");
        else
            std::printf("%9.2f\n", l.seconds.empty() ? 0 : l.seconds.back());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(5)); // the backlog drained before the next rate
    }
    return 0;
}
