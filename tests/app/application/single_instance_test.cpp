// The single-instance service on a private bus: the first claim serves the name from a connection and thread
// of its own and answers a call only once the window's thread ran it, and claims the name again when its bus
// comes back; a later claim brings it forward, or, when the holder is not PulseVorix or does not answer or
// the bus itself is silent, ends with one line that says who and what to do. (tests/app/entry runs the same
// roads with the built program.)

#include "application/single_instance.hpp"

#include "name_squatter.hpp"
#include "offscreen_application.hpp"
#include "private_bus.hpp"
#include "temp_folder.hpp"

#include <QThread>

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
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

    // The process that holds the name, asked of the daemon; nothing when it has no owner.
    std::optional<pid_t> ownerPid() {
        sd_bus* peer = connect();
        if (peer == nullptr) return std::nullopt;
        sd_bus_message* reply = nullptr;
        std::uint32_t pid = 0;
        const bool asked = sd_bus_call_method(peer, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "GetConnectionUnixProcessID", nullptr, &reply,
                                              "s", SingleInstance::serviceName) >= 0 &&
                           sd_bus_message_read(reply, "u", &pid) >= 0;
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(peer);
        return asked ? std::optional<pid_t>(static_cast<pid_t>(pid)) : std::nullopt;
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

// Whatever answers Activate() would end the launch with no window: a holder that is not PulseVorix is never
// called.
TEST_F(SingleInstanceTest, AHolderThatIsNotPulseVorixIsNeverCalledAndTheLaunchIsRefused) {
    test::NameSquatter squatter(bus.address());
    ASSERT_TRUE(squatter.ready());
    const auto [claim, refusal] = laterLaunch();
    EXPECT_EQ(claim, SingleInstance::Claim::refused);
    const std::string pid = std::to_string(squatter.pid());
    EXPECT_EQ(refusal, "PulseVorix: process " + pid +
                           " (pv_bus_name_squatter) holds PulseVorix's session-bus name "
                           "(com.brightfold.pulsevorix.App) but is not PulseVorix; end that process (kill " +
                           pid + ") and start PulseVorix again.\n");
    EXPECT_FALSE(squatter.called());
}

// What this process says on standard error while the object lives, read through a pipe: the lines that
// PulseVorix says (the bus daemons the test starts say theirs there too).
class StandardErrorPipe {
public:
    StandardErrorPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        read_ = fds[0];
    }
    ~StandardErrorPipe() {
        if (saved_ >= 0) ::dup2(saved_, STDERR_FILENO);
        if (saved_ >= 0) ::close(saved_);
        if (read_ >= 0) ::close(read_);
    }
    StandardErrorPipe(const StandardErrorPipe&) = delete;
    StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;

    std::string said() {
        char buffer[4096];
        for (ssize_t n; read_ >= 0 && (n = ::read(read_, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(n));
        std::string lines;
        for (std::size_t at = 0, end; (end = text_.find('\n', at)) != std::string::npos; at = end + 1)
            if (text_.compare(at, 12, "PulseVorix: ") == 0) lines += text_.substr(at, end + 1 - at);
        return lines;
    }

private:
    int saved_ = -1;
    int read_ = -1;
    std::string text_;
};

// The bus goes away and comes back: the first instance claims the name again, so a later launch still finds
// it. When another process took the name before it could, it says so once, goes on running without taking
// the name from that process, and has it back once that process gives it up.
TEST_F(SingleInstanceTest, TheFirstClaimsTheNameAgainWhenItsBusComesBackAndWaitsBehindAnotherHolder) {
    // The first reaches the bus through a link of its own, which the test takes away to keep it out.
    test::TempFolder folder("pv-instance");
    const std::string socket = bus.socketAddress().substr(std::string("unix:path=").size());
    const std::filesystem::path link = folder.path() / "bus";
    std::filesystem::create_symlink(socket, link);
    StandardErrorPipe standardError;
    int ran = 0;
    SingleInstance first([&] { ++ran; }, "unix:path=" + link.string());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);

    bus.kill(SIGKILL);
    ASSERT_TRUE(bus.start());
    ASSERT_TRUE(waitFor([&] { return ownerPid() == ::getpid(); }, 120000)) << "the name was never claimed again";
    EXPECT_EQ(laterLaunch().first, SingleInstance::Claim::activated);
    EXPECT_EQ(ran, 1);

    std::filesystem::remove(link);
    bus.kill(SIGKILL);
    ASSERT_TRUE(bus.start());
    test::NameSquatter squatter(bus.address());
    ASSERT_TRUE(squatter.ready());
    std::filesystem::create_symlink(socket, link);
    ASSERT_TRUE(waitFor([&] { return !standardError.said().empty(); }, 120000));
    const std::string pid = std::to_string(squatter.pid());
    const std::string said =
        "PulseVorix: the session bus went away, and when it came back process " + pid +
        " (pv_bus_name_squatter) held PulseVorix's session-bus name (com.brightfold.pulsevorix.App); this instance "
        "goes on running and takes the name back once that process gives it up.\n";
    EXPECT_EQ(standardError.said(), said);
    EXPECT_EQ(ownerPid(), squatter.pid());

    squatter.end();
    ASSERT_TRUE(waitFor([&] { return ownerPid() == ::getpid(); }, 120000)) << "the name never came back";
    EXPECT_EQ(laterLaunch().first, SingleInstance::Claim::activated);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(standardError.said(), said);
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

TEST(SingleInstanceTexts, SayWhenTheHolderIsNotPulseVorixOrTookTheName) {
    using Program = SingleInstance::Program;
    const struct {
        SingleInstance::Holder holder;
        std::string notPulseVorix;
        std::string taken;
    } cases[] = {
        {{.pid = 4242, .name = "squatter", .program = Program::other},
         "PulseVorix: process 4242 (squatter) holds PulseVorix's session-bus name (com.brightfold.pulsevorix.App) "
         "but is not PulseVorix; end that process (kill 4242) and start PulseVorix again.\n",
         "PulseVorix: the session bus went away, and when it came back process 4242 (squatter) held PulseVorix's "
         "session-bus name (com.brightfold.pulsevorix.App); this instance goes on running and takes the name back "
         "once that process gives it up.\n"},
        // A process that could not be read is never taken for PulseVorix.
        {{.pid = 7},
         "PulseVorix: process 7 holds PulseVorix's session-bus name (com.brightfold.pulsevorix.App) and could not "
         "be confirmed as PulseVorix; end that process (kill 7) and start PulseVorix again.\n",
         "PulseVorix: the session bus went away, and when it came back process 7 held PulseVorix's session-bus "
         "name (com.brightfold.pulsevorix.App); this instance goes on running and takes the name back once that "
         "process gives it up.\n"},
        {{},
         "PulseVorix: the session bus did not say which process holds PulseVorix's session-bus name "
         "(com.brightfold.pulsevorix.App), so it could not be confirmed as PulseVorix; end the program that holds "
         "that name and start PulseVorix again.\n",
         "PulseVorix: the session bus went away, and when it came back another process held PulseVorix's "
         "session-bus name (com.brightfold.pulsevorix.App); this instance goes on running and takes the name back "
         "once that process gives it up.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleInstance::notPulseVorixText(c.holder), c.notPulseVorix);
        EXPECT_EQ(SingleInstance::nameTakenText(c.holder), c.taken);
    }
}

// PulseVorix is this program's own file, or a file of the same name: another install, or this one replaced
// on disk by an update while it ran.
TEST(SingleInstanceHolder, RunsPulseVorixWhenItsExecutableIsThisFileOrOfTheSameName) {
    const auto program = [](std::uint64_t device, std::uint64_t inode, const char* path) {
        native::ProgramFile file;
        file.device = device;
        file.inode = inode;
        std::snprintf(file.path, sizeof file.path, "%s", path);
        return file;
    };
    const native::ProgramFile own = program(2049, 77, "/opt/pulsevorix/bin/pulsevorix");
    const struct {
        native::ProgramFile holder;
        bool pulseVorix;
    } cases[] = {
        {program(2049, 77, "/opt/pulsevorix/bin/pulsevorix"), true},
        {program(2049, 77, "/tmp/renamed"), true},
        {program(2050, 91, "/usr/bin/pulsevorix"), true},
        {program(2049, 78, "/opt/pulsevorix/bin/pulsevorix-helper"), false},
        {program(2049, 78, "/opt/pulsevorix/bin/xpulsevorix"), false},
        {program(2050, 77, "/usr/bin/squatter"), false},
        {program(0, 0, ""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleInstance::runsPulseVorix(c.holder, own), c.pulseVorix) << c.holder.path;
    EXPECT_FALSE(SingleInstance::runsPulseVorix(program(0, 0, ""), program(0, 0, "")));
}

} // namespace
} // namespace pv
