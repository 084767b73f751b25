// The single-instance service on a private bus: the first claim serves the name from a connection and thread
// of its own and answers a call only once the window's thread ran it; a later claim brings it forward, or,
// when the holder does not answer or the bus itself is silent, ends with one line that says who and what to
// do. (tests/app/entry runs the same roads with the built program.)

#include "application/single_instance.hpp"

#include "offscreen_application.hpp"
#include "private_bus.hpp"

#include <QThread>

#include <systemd/sd-bus.h>

#include <future>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace pv {
namespace {

class SingleInstanceTest : public test::OffscreenApplicationTest {
protected:
    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    }

    sd_bus* connect() {
        sd_bus* peer = nullptr;
        if (sd_bus_new(&peer) < 0) return nullptr;
        if (sd_bus_set_address(peer, bus.address().c_str()) < 0 || sd_bus_set_bus_client(peer, 1) < 0 ||
            sd_bus_start(peer) < 0)
            return sd_bus_unref(peer);
        return peer;
    }

    // A later launch's claim, made on a thread of its own while this thread goes on handling the window's
    // events, as the first instance's process would.
    std::pair<SingleInstance::Claim, std::string> laterLaunch() {
        auto later = std::async(std::launch::async, [this] {
            SingleInstance instance([] {}, bus.address());
            const auto claim = instance.claim();
            return std::pair{claim, instance.refusal()};
        });
        waitFor([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 120000);
        return later.get();
    }

    test::PrivateBus bus;
};

// The peer's flood: `count` messages of a megabyte each addressed to the name: calls of Activate with an
// argument it does not take, calls of a member it does not have, and signals.
void flood(sd_bus* peer, int count) {
    const std::string megabyte(1 << 20, 'x');
    for (int i = 0; i < count; ++i) {
        sd_bus_message* m = nullptr;
        int r = i % 3 == 2 ? sd_bus_message_new_signal(peer, &m, SingleInstance::objectPath,
                                                       SingleInstance::interfaceName, "Activate")
                           : sd_bus_message_new_method_call(peer, &m, SingleInstance::serviceName,
                                                            SingleInstance::objectPath, SingleInstance::interfaceName,
                                                            i % 3 == 0 ? "Activate" : "Anything");
        if (r >= 0 && i % 3 == 2) r = sd_bus_message_set_destination(m, SingleInstance::serviceName);
        if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
        if (r >= 0) r = sd_bus_message_append(m, "s", megabyte.c_str());
        if (r >= 0) sd_bus_send(peer, m, nullptr);
        sd_bus_message_unref(m);
    }
    sd_bus_flush(peer);
}

TEST_F(SingleInstanceTest, TheFirstAnswersAfterTheWindowRanTheCallAndAFloodActivatesNothing) {
    std::vector<QThread*> ranOn;
    SingleInstance first([&] { ranOn.push_back(QThread::currentThread()); }, bus.address());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);

    sd_bus* peer = connect();
    ASSERT_NE(peer, nullptr);
    flood(peer, 24);
    // The call behind the flood, asynchronous: its answer must wait for this thread's turn.
    bool answered = false, failed = false;
    sd_bus_slot* slot = nullptr;
    struct Outcome {
        bool* answered;
        bool* failed;
    } outcome{&answered, &failed};
    ASSERT_GE(sd_bus_call_method_async(
                  peer, &slot, SingleInstance::serviceName, SingleInstance::objectPath, SingleInstance::interfaceName,
                  "Activate",
                  [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
                      auto* o = static_cast<Outcome*>(userdata);
                      *(sd_bus_message_is_method_error(reply, nullptr) ? o->failed : o->answered) = true;
                      return 0;
                  },
                  &outcome, ""),
              0);
    // The answer means the window ran the call: when it arrives here, this thread has already run it.
    std::size_t ranWhenAnswered = 0;
    auto pump = [&] {
        while (sd_bus_process(peer, nullptr) > 0) {
        }
        if (answered || failed) ranWhenAnswered = ranOn.size();
        return answered || failed;
    };
    ASSERT_TRUE(waitFor(pump, 60000)) << "the call behind the flood was never answered";
    EXPECT_TRUE(answered);
    EXPECT_EQ(ranWhenAnswered, 1u);
    // The flood's calls of Activate carried an argument: none of them reached the window.
    EXPECT_EQ(ranOn, std::vector<QThread*>{QThread::currentThread()});
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(peer);

    // A later launch brings it forward and ends.
    const auto [claim, refusal] = laterLaunch();
    EXPECT_EQ(claim, SingleInstance::Claim::activated);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(ranOn.size(), 2u);
}

TEST_F(SingleInstanceTest, AHolderThatNeverAnswersIsNamedAndTheLaunchIsRefused) {
    // A connection of this process takes the name and never reads what comes.
    sd_bus* holder = connect();
    ASSERT_NE(holder, nullptr);
    ASSERT_GE(sd_bus_request_name(holder, SingleInstance::serviceName, 0), 0);
    const auto [claim, refusal] = laterLaunch();
    EXPECT_EQ(claim, SingleInstance::Claim::refused);
    const std::string pid = std::to_string(::getpid());
    EXPECT_TRUE(refusal.starts_with("PulseVorix: already running as process " + pid + " (")) << refusal;
    EXPECT_NE(refusal.find("did not answer within 5 seconds"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("(kill " + pid + ")"), std::string::npos) << refusal;
    sd_bus_flush_close_unref(holder);

    // Once the holder is gone, the name is there to take.
    SingleInstance first([] {}, bus.address());
    EXPECT_EQ(first.claim(), SingleInstance::Claim::first);
}

TEST_F(SingleInstanceTest, ASilentBusRefusesTheLaunchAndNoBusLetsItRunAlone) {
    ::kill(bus.pid(), SIGSTOP);
    SingleInstance stuck([] {}, bus.address());
    EXPECT_EQ(stuck.claim(), SingleInstance::Claim::refused);
    EXPECT_EQ(stuck.refusal(), SingleInstance::busSilentText());
    ::kill(bus.pid(), SIGCONT);

    const std::string nowhere = "unix:path=" + (std::filesystem::temp_directory_path() / "pv-no-bus-here").string();
    SingleInstance alone([] {}, nowhere);
    EXPECT_EQ(alone.claim(), SingleInstance::Claim::noBus);
    EXPECT_EQ(alone.refusal(), "");
}

TEST(SingleInstanceTexts, SayWhoHoldsTheNameAndWhatToDo) {
    const struct {
        SingleInstance::Holder holder;
        std::string text;
    } cases[] = {
        {{.pid = 4242, .name = "pulsevorix"},
         "PulseVorix: already running as process 4242 (pulsevorix), which did not answer within 5 seconds; switch "
         "to its window, or end that process (kill 4242) and start PulseVorix again.\n"},
        {{.pid = 4242, .name = "pulsevorix", .stopped = true},
         "PulseVorix: already running as process 4242 (pulsevorix), which is stopped and cannot answer; resume it "
         "(kill -CONT 4242) or end it (kill 4242), then start PulseVorix again.\n"},
        {{.pid = 7, .name = ""},
         "PulseVorix: already running as process 7, which did not answer within 5 seconds; switch to its window, "
         "or end that process (kill 7) and start PulseVorix again.\n"},
        {{},
         "PulseVorix: already running, but the running instance did not answer within 5 seconds and the session "
         "bus did not say which process it is; end that instance and start PulseVorix again.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleInstance::notAnsweringText(c.holder), c.text);
    EXPECT_EQ(SingleInstance::busSilentText(),
              "PulseVorix: the session bus did not answer within 5 seconds, so a running PulseVorix could not be "
              "looked for; start it again once the session bus answers.\n");
}

} // namespace
} // namespace pv
