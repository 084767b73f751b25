/*
 * Checks how a sampled process is tied to a code-signing verdict. The tests sample a real process,
 * usually this one, and pass it to ProcessCodeIdentity::inspect with a FakeService whose answers
 * are set in advance. The process must match the live one before the service is asked and again
 * after the validity check; otherwise, or on cancellation, the status is unavailable. Further
 * tests cover the reader that runs validations one at a time, the status texts, and the key that
 * tells sampled processes apart in a hash set.
 */
#include "knowledge/process_code_identity.hpp"
#include "knowledge/process_evidence_key.hpp"

#include "pv_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

// Handed to posix_spawn below so that the child gets this process's environment.
extern char** environ;

namespace pv {
namespace {

using Status = ProcessCodeIdentity::Status;

// The live record of a process, read the way the sampler reads it.
LiveProcess liveProcess(pid_t pid) {
    PVProcessInfo info;
    // The struct is uninitialised until the call succeeds, so any result but 1 throws before a
    // field is read.
    if (pv_process(pid, &info) != 1) throw std::runtime_error("pv_process failed");
    return LiveProcess({info.pid, info.startMicros}, info.ppid, info.uid, info.name, info.path, info.cwd,
                       std::nullopt, info.residentBytes, info.hasControllingTerminal != 0,
                       info.isSuspended != 0, {}, false, std::nullopt, std::nullopt, std::nullopt);
}

// Copies every other field from p, so a test can change the identity, the owner or the executable
// alone and know which difference caused the result.
LiveProcess withIdentity(const LiveProcess& p, ProcessIdentity id, uint32_t uid, std::string executable) {
    return LiveProcess(id, p.parent(), uid, p.name(), std::move(executable), p.directory(), p.cpu(),
                       p.memory(), p.hasControllingTerminal(), p.isSuspended(), p.ports(),
                       p.portsIncomplete(), p.footprint(), p.diskReadBytes(), p.diskWrittenBytes());
}

// A signature service that answers every branch as told, and records what it was asked.
struct FakeService : CodeSignatureService {
    // By default the code exists and is valid but meets neither anchor, so a test switches on just
    // the answers it needs.
    bool hasGuest = true;
    bool valid = true;
    bool apple = false;
    bool generic = false;
    RunningCode::SigningInformation info;
    std::function<void()> duringCheck; // runs inside the validity check
    std::chrono::milliseconds delay{0};

    // The two records are plain vectors without a lock. A test with several threads therefore
    // depends on the reader letting one inspection through at a time.
    std::vector<std::int32_t> guests;
    std::vector<std::string> requirements;
    // The number of validity checks in progress and the highest number seen, atomic because
    // threads may enter together.
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};

    // Keeps a reference to the service, which must outlive each code object it hands out.
    struct Code : RunningCode {
        FakeService& s;
        explicit Code(FakeService& service) : s(service) {}
        bool isValid() override {
            // The count covers the delay and the callback, so a second check that starts meanwhile
            // would see 2.
            const int now = ++s.running;
            s.maxRunning = std::max(s.maxRunning.load(), now);
            std::this_thread::sleep_for(s.delay);
            // Runs after the delay and before the answer is returned, so a test can change the
            // world while a check is in progress.
            if (s.duringCheck) s.duringCheck();
            --s.running;
            return s.valid;
        }
        bool satisfies(std::string_view requirement) override {
            s.requirements.emplace_back(requirement);
            // Any text other than "anchor apple" gets the generic answer; the recorded
            // requirements show what was really asked.
            return requirement == "anchor apple" ? s.apple : s.generic;
        }
        SigningInformation signingInformation() override { return s.info; }
    };

    std::unique_ptr<RunningCode> guest(std::int32_t pid) override {
        // Recorded before the answer is chosen, so a lookup that finds nothing still counts as a
        // request.
        guests.push_back(pid);
        return hasGuest ? std::make_unique<Code>(*this) : nullptr;
    }
};

TEST(ProcessCodeIdentity, ClassifiesTheAnchorAndSigningInformation) {
    // The test's own process is sure to be alive and unchanged, so the outcome depends on the
    // service's answers alone.
    const auto self = liveProcess(getpid());
    struct Case {
        const char* name;
        bool hasGuest, valid, apple, generic;
        std::optional<std::string> team, identifier;
        Status status;
        std::optional<std::string> expectedTeam, expectedIdentifier;
    };
    const std::optional<std::string> none;
    // The Apple anchor wins even when the generic one holds too, and it needs no team. The generic
    // anchor needs a team that isn't empty to count as developer. Without an accepted publisher
    // the team is dropped, as it would suggest an origin nobody confirmed, but the identifier of
    // valid code is kept. Invalid code yields neither.
    const std::vector<Case> cases = {
        {"no running code", false, true, true, true, "T1", "com.x", Status::unavailable, none, none},
        {"invalid signature, even with anchors", true, false, true, true, "T1", "com.x", Status::unavailable,
         none, none},
        {"Apple anchor with a team", true, true, true, true, "T1", "com.x", Status::apple, "T1", "com.x"},
        {"Apple anchor without a team", true, true, true, true, none, "com.x", Status::apple, none, "com.x"},
        {"generic anchor with a team", true, true, false, true, "T1", "com.x", Status::developer, "T1",
         "com.x"},
        {"generic anchor with an empty team", true, true, false, true, "", "com.x", Status::unattributed,
         none, "com.x"},
        {"generic anchor without a team", true, true, false, true, none, "com.x", Status::unattributed, none,
         "com.x"},
        {"no anchor, team dropped", true, true, false, false, "T1", "com.x", Status::unattributed, none,
         "com.x"},
        {"no anchor, nothing readable", true, true, false, false, none, none, Status::unattributed, none,
         none},
    };
    for (const auto& c : cases) {
        // A new service for each case keeps the list of requests to exactly one pid.
        FakeService service;
        service.hasGuest = c.hasGuest;
        service.valid = c.valid;
        service.apple = c.apple;
        service.generic = c.generic;
        service.info = {c.team, c.identifier};
        const auto result = ProcessCodeIdentity::inspect(self, service);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.team, c.expectedTeam) << c.name;
        EXPECT_EQ(result.identifier, c.expectedIdentifier) << c.name;
        EXPECT_EQ(service.guests, std::vector<std::int32_t>{getpid()}) << c.name;
    }
}

TEST(ProcessCodeIdentity, ChecksTheGenericAnchorOnlyWhenTheAppleAnchorFails) {
    const auto self = liveProcess(getpid());
    FakeService apple;
    // Both anchors would be accepted, so the single recorded requirement shows that the second
    // question is skipped and not merely refused.
    apple.apple = apple.generic = true;
    ProcessCodeIdentity::inspect(self, apple);
    EXPECT_EQ(apple.requirements, std::vector<std::string>{"anchor apple"});

    FakeService generic;
    generic.generic = true;
    ProcessCodeIdentity::inspect(self, generic);
    EXPECT_EQ(generic.requirements, (std::vector<std::string>{"anchor apple", "anchor apple generic"}));
}

// A pid alone doesn't name a process, since the system reuses it. The start time, owner and
// executable of the sample must all match the live process as well.
TEST(ProcessCodeIdentity, AnotherInstanceBehindThePidIsNeverValidated) {
    const auto self = liveProcess(getpid());
    const auto& id = self.id();
    // Each record differs from the live process in one respect; the start time is off by a single
    // microsecond.
    const std::vector<std::pair<const char*, LiveProcess>> cases = {
        {"other start time", withIdentity(self, {id.pid, id.started + 1}, self.uid(), self.executable())},
        {"other owner", withIdentity(self, id, self.uid() + 1, self.executable())},
        {"other executable", withIdentity(self, id, self.uid(), self.executable() + "-old")},
    };
    for (const auto& [name, process] : cases) {
        FakeService service;
        // The service would confirm an Apple identity, so unavailable can only come from the
        // comparison with the live process.
        service.apple = service.generic = true;
        service.info = {"T1", "com.x"};
        const auto result = ProcessCodeIdentity::inspect(process, service);
        EXPECT_EQ(result.status, Status::unavailable) << name;
        EXPECT_FALSE(result.team) << name;
        EXPECT_TRUE(service.guests.empty()) << name << ": validated a process that is not the sampled one";
    }
}

TEST(ProcessCodeIdentity, APidReusedDuringTheCheckYieldsUnavailable) {
    pid_t child = 0;
    // The list must end with a null pointer. Thirty seconds is far longer than the check takes, so
    // the child is still alive when it is sampled.
    const char* argv[] = {"sleep", "30", nullptr};
    // posix_spawn returns an error number directly, with 0 for success.
    ASSERT_EQ(posix_spawn(&child, "/usr/bin/sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const auto process = liveProcess(child);

    FakeService service;
    service.apple = service.generic = true;
    service.info = {"T1", "com.x"};
    // Killing isn't enough: a dead child keeps its pid as a zombie until it is reaped. waitpid
    // blocks until the child has ended and then frees the pid, so the process is gone when the
    // validity check returns.
    service.duringCheck = [child] {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    };
    const auto result = ProcessCodeIdentity::inspect(process, service);
    // The request was made, so the first comparison passed and the result was rejected after the
    // check. Testing the process only beforehand would have reported an Apple identity.
    EXPECT_EQ(service.guests, std::vector<std::int32_t>{child});
    EXPECT_EQ(result.status, Status::unavailable);
    EXPECT_FALSE(result.team);
    EXPECT_FALSE(result.identifier);
}

TEST(ProcessCodeIdentity, CancellationYieldsUnavailable) {
    const auto self = liveProcess(getpid());
    {
        FakeService service;
        service.apple = true;
        std::stop_source stop;
        stop.request_stop();
        const auto before = Date::now();
        const auto result = ProcessCodeIdentity::inspect(self, service, stop.get_token());
        EXPECT_EQ(result.status, Status::unavailable);
        // Exactly zero, since a stop requested in advance ends the inspection before any timed
        // work; the date is still filled in.
        EXPECT_EQ(result.seconds, 0.0);
        EXPECT_GE(result.date, before);
        EXPECT_TRUE(service.guests.empty());
    }
    {
        FakeService service;
        service.apple = true;
        service.delay = std::chrono::milliseconds(20);
        std::stop_source stop;
        // The stop comes from inside the validity check, after the 20 ms delay. The code is valid
        // and Apple's, yet the verdict is discarded.
        service.duringCheck = [&stop] { stop.request_stop(); };
        const auto result = ProcessCodeIdentity::inspect(self, service, stop.get_token());
        EXPECT_EQ(result.status, Status::unavailable);
        EXPECT_GE(result.seconds, 0.02) << "the time spent is reported even when the result is dropped";
    }
}

TEST(ProcessCodeIdentity, ThisSystemHasNoSignatureService) {
    const auto self = liveProcess(getpid());
    const auto before = Date::now();
    // Uses the shared reader with the system's own service instead of the fake. The result is
    // unavailable but still complete, with a date and a duration.
    const auto result = ProcessCodeIdentityReader::shared().inspect(self);
    EXPECT_EQ(result.status, Status::unavailable);
    EXPECT_EQ(ProcessCodeIdentity::title(result.status), "Code identity could not be validated");
    EXPECT_FALSE(result.team);
    EXPECT_FALSE(result.identifier);
    EXPECT_GE(result.date, before);
    EXPECT_GE(result.seconds, 0.0);
    // Repeated calls must give the same object, because one-at-a-time validation only works among
    // callers of one reader.
    EXPECT_EQ(&ProcessCodeIdentityReader::shared(), &ProcessCodeIdentityReader::shared());
}

TEST(ProcessCodeIdentityReader, RunsOneValidationAtATime) {
    const auto self = liveProcess(getpid());
    FakeService service;
    service.apple = true;
    // Long enough for the four threads to overlap, so a reader without mutual exclusion would push
    // maxRunning above 1.
    service.delay = std::chrono::milliseconds(30);
    ProcessCodeIdentityReader reader(service);
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes its own element and the vector never reallocates
    // while they run.
    std::vector<Status> results(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[i] = reader.inspect(self).status; });
    // Every thread must have finished before the results are read; a std::thread destroyed without
    // a join would also end the program.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(service.maxRunning.load(), 1);
    // Waiting callers get a full verdict of their own; none is turned away because another
    // validation is running.
    EXPECT_EQ(results, std::vector<Status>(4, Status::apple));
}

TEST(ProcessCodeIdentity, StatusTextsAndRawValues) {
    const std::vector<std::tuple<Status, std::string_view, std::string_view>> table = {
        {Status::apple, "apple", "Apple code identity validated"},
        {Status::developer, "developer", "Developer code identity validated"},
        {Status::unattributed, "unattributed", "Code valid; publisher not established"},
        {Status::unavailable, "unavailable", "Code identity could not be validated"},
    };
    // Raw values must convert in both directions, while the title is for display and has no way
    // back.
    for (const auto& [status, raw, title] : table) {
        EXPECT_EQ(enumText(status), raw);
        EXPECT_EQ(ProcessCodeIdentity::statusFromRaw(raw), status);
        EXPECT_EQ(ProcessCodeIdentity::title(status), title);
    }
    // Matching is exact, so a capital letter or an empty text gives no status instead of a default
    // one.
    EXPECT_FALSE(ProcessCodeIdentity::statusFromRaw("Apple"));
    EXPECT_FALSE(ProcessCodeIdentity::statusFromRaw(""));
}

TEST(ProcessEvidenceKey, NamesOneInstanceRunningOneExecutable) {
    const auto self = liveProcess(getpid());
    const auto& id = self.id();
    const ProcessEvidenceKey key(self);
    EXPECT_EQ(key.identity, id);
    EXPECT_EQ(key.uid, self.uid());
    EXPECT_EQ(key.executable, self.executable());

    // Two keys built from the same process collapse into one entry, which needs equality and the
    // hash to agree.
    std::unordered_set<ProcessEvidenceKey> keys{key, ProcessEvidenceKey(self)};
    EXPECT_EQ(keys.size(), 1u);
    // This key and the next two each change one part: the executable, the start time, then the
    // owner. All are new to the set, so 1 + 3 gives 4.
    keys.insert(ProcessEvidenceKey(withIdentity(self, id, self.uid(), self.executable() + " (deleted)")));
    keys.insert(
        ProcessEvidenceKey(withIdentity(self, {id.pid, id.started + 1}, self.uid(), self.executable())));
    keys.insert(ProcessEvidenceKey(withIdentity(self, id, self.uid() + 1, self.executable())));
    EXPECT_EQ(keys.size(), 4u);
}

} // namespace
} // namespace pv
