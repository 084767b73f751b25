/*
 * Checks the texts IncidentExplanation::analyze derives from a capture: what was observed, which
 * workload is a candidate, what stays unknown and what to try next. Samples near the marker are
 * tested against a series of rules, and the first that holds supplies the explanation; if none
 * does, a quiet fallback is given. Most tests place samples around a marker at 50 s through
 * marked(), and use values on both sides of a limit to show where a rule begins. The last test
 * puts several rules in competition to fix their order.
 */
#include "diagnosis/incident_explanation.hpp"

#include "diagnosis_samples.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pv {
namespace {

using test::at;
using test::capture;
using test::S;
using test::workload;
using Probe = AppResponseProbe::Status;

constexpr std::string_view noWorkload = "No responsible workload is established by these observations.";
// Besides being the fallback text, this serves as the sign that no rule applied: a value just
// below a limit must lead here.
constexpr std::string_view quietObserved =
    "No captured resource pressure explains the delay near this incident.";

// By default the marker is at 50 s in a capture from 0 to 100 s, so the 10 s on either side lie
// fully inside it. Samples from 40 to 60 s are then read.
DiagnosticCapture marked(std::vector<SystemSample> samples, double markerAt = 50, double start = 0,
                         double end = 100) {
    DiagnosticCapture c = capture(start, end, std::move(samples));
    c.marker = IncidentMarker(at(markerAt), "Typing lag", std::nullopt);
    return c;
}

TEST(IncidentExplanation, EmptyWindowFallsBack) {
    // This capture has no marker, so the window text speaks of the recorded window and not of a
    // slow moment.
    const IncidentExplanation e = IncidentExplanation::analyze(capture(0, 10, {}));
    EXPECT_EQ(e.observed, quietObserved);
    EXPECT_EQ(e.candidate, noWorkload);
    EXPECT_EQ(e.unknown,
              "Coincident measurements do not prove a cause. Typing-to-display, scrolling and other apps' "
              "event queues were not measured.");
    EXPECT_EQ(e.nextCheck,
              "Repeat the specific typing, switching or scrolling action. Enable the optional "
              "app-response probe or import a speedscope JSON profile sampled from the affected app while it "
              "is slow. "
              "Quiet CPU readings do not rule out a blocked app.");
    EXPECT_EQ(e.reviewSearch, std::nullopt);
    EXPECT_EQ(e.window, "Recorded window · 0 observations");
}

TEST(IncidentExplanation, WindowAroundTheMarker) {
    // Thermal pressure shows whether a sample is read: only serious samples are placed at the edges.
    auto reads = [](double t, double start = 0, double end = 100) {
        // One serious thermal reading is enough to replace the quiet text, so any other text means
        // that the sample was read.
        return IncidentExplanation::analyze(marked({S(t).thermal(ThermalCondition::serious)}, 50, start, end))
                   .observed != quietObserved;
    };
    // Both edges, 50 − 10 and 50 + 10, belong to the window.
    EXPECT_TRUE(reads(60));
    EXPECT_TRUE(reads(40));
    EXPECT_FALSE(reads(60.1));
    EXPECT_FALSE(reads(39.9));
    EXPECT_FALSE(reads(55, 0, 54)); // near the marker but after the capture's end
    // Two samples share the time 45 and count once, and 70 is outside the window, which leaves 45
    // and 52.
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(45), S(45).cpu(1), S(52), S(70)})).window,
              "Within 10 seconds of your slow-moment marker · 2 observations");
}

TEST(IncidentExplanation, MemoryPressureNamesTheLargestWorkload) {
    // Two Warning samples raise the memory rule, and the 4096 swap-out in one of them adds the
    // second half of the sentence. The first workload has 900 MiB as its fourth argument but 512
    // MiB as its fifth, and the fifth counts when given, so it loses to 700 MiB. The third
    // workload ties at 700 MiB, and the earlier one is kept.
    const std::vector<SystemSample> samples = {
        S(48).pressure("Warning").unavailableProcesses(2).workload(
            workload("a", "Xcode & helpers", 0.5, 900 << 20, 512 << 20, {}, {}, "app")),
        S(50).pressure("Warning").swapOut(4096).workload(workload("b", "node · PID 4242", 0.5, 700 << 20)),
        S(52).pressure("Normal").workload(workload("c", "Same size later", 0.5, 700 << 20)),
    };
    const IncidentExplanation e = IncidentExplanation::analyze(marked(samples));
    EXPECT_EQ(e.observed,
              "Linux memory pressure was elevated and active swap-out was recorded near this incident.");
    EXPECT_EQ(e.candidate,
              "node · PID 4242: peak recorded private/resident memory 700 MiB. This is a candidate contributor, not "
              "a confirmed cause.");
    // The PID is cut off, because a search for the full label would not match a plain process
    // name.
    EXPECT_EQ(e.reviewSearch, "node");
    // The sentence about unavailable process reads comes from the two unavailable processes in the
    // first sample.
    EXPECT_EQ(e.unknown, "Coincident measurements do not prove a cause. Some process reads were unavailable. "
                         "Typing-to-display, scrolling and other apps' event queues were not measured.");
    EXPECT_EQ(e.nextCheck,
              "Review the named workload and save its work. If you choose to pause or close it, make one "
              "change, repeat the same slow action, and compare both pressure and app response.");

    // One Warning is not enough; one Critical is, and without workloads no candidate is named.
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(50).pressure("Warning")})).observed, quietObserved);
    const IncidentExplanation critical = IncidentExplanation::analyze(marked({S(50).pressure("Critical")}));
    EXPECT_EQ(critical.observed, "Linux memory pressure was elevated near this incident.");
    EXPECT_EQ(critical.candidate, noWorkload);
    EXPECT_EQ(critical.reviewSearch, std::nullopt);

    // The search term is the part of the name before " & helpers" or before " · PID"; a name with
    // neither is used whole.
    EXPECT_EQ(IncidentExplanation::searchTerm("Xcode & helpers"), "Xcode");
    EXPECT_EQ(IncidentExplanation::searchTerm("node · PID 77"), "node");
    EXPECT_EQ(IncidentExplanation::searchTerm("Safari"), "Safari");
    const IncidentExplanation project = IncidentExplanation::analyze(
        marked({S(50)
                    .pressure("Critical")
                    .workload(workload("a", "Xcode & helpers", 0.5, 1, 1 << 30, {}, {}, "site"))}));
    // Here the fifth argument, 1 << 30, gives 1 GiB although the fourth is a single byte. The
    // label gains " · site" from the last argument, while the search term is still taken from the
    // bare name.
    EXPECT_EQ(
        project.candidate,
        "Xcode & helpers · site: peak recorded private/resident memory 1 GiB. This is a candidate contributor, not a "
        "confirmed cause.");
    EXPECT_EQ(project.reviewSearch, "Xcode");
}

TEST(IncidentExplanation, AppResponseGroupsProbesByAppAndVersion) {
    auto probes = [](std::vector<std::tuple<Probe, std::optional<double>, std::string>> list) {
        std::vector<SystemSample> samples;
        // Probes follow one second apart from 45 s, so these short lists stay within the marker's
        // window.
        double t = 45;
        for (const auto& [status, ms, version] : list) {
            samples.push_back(S(t).probe(status, ms, t, "Editor", "com.example.editor", version));
            t += 1;
        }
        return IncidentExplanation::analyze(marked(samples));
    };
    // One group needs two slow or missing replies. 150 ms is slow but 99 ms is not, which leaves
    // one.
    EXPECT_EQ(probes({{Probe::replied, 150, "1"}, {Probe::replied, 99, "1"}}).observed, quietObserved);
    // Exactly 100 ms already counts as slow.
    const IncidentExplanation slow = probes({{Probe::replied, 100, "1"}, {Probe::replied, 100, "1"}});
    EXPECT_EQ(slow.observed,
              "Editor's accessibility service had 2 replies taking at least 100 ms and 0 requests "
              "without a completed reply near this incident.");
    EXPECT_EQ(slow.nextCheck,
              "Import a speedscope JSON profile sampled from Editor while the symptom is happening. Repeat the "
              "same action with app probing left on. A messaging failure can reflect a busy app or a "
              "service failure; it is not proof of a hang.");
    EXPECT_EQ(slow.candidate, noWorkload);
    // Split across two versions, neither group qualifies on its own.
    EXPECT_EQ(probes({{Probe::didNotReply, {}, "1"}, {Probe::didNotReply, {}, "2"}}).observed, quietObserved);
    // Slow and missing replies are counted separately in the text but belong to the same group,
    // and a count of one takes the singular "reply".
    EXPECT_THAT(
        probes({{Probe::didNotReply, {}, "1"}, {Probe::replied, 300, "1"}, {Probe::didNotReply, {}, "1"}})
            .observed,
        ::testing::StartsWith("Editor's accessibility service had 1 reply taking at least 100 ms and 2 "));

    // The group whose last probe is newest wins.
    std::vector<SystemSample> two = {
        S(45).probe(Probe::didNotReply, {}, 45, "Mail", "com.mail"),
        S(46).probe(Probe::didNotReply, {}, 46, "Notes", "com.notes"),
        S(47).probe(Probe::didNotReply, {}, 47, "Notes", "com.notes"),
        S(48).probe(Probe::didNotReply, {}, 48, "Mail", "com.mail"),
    };
    // Mail and Notes both have two missing replies, so both qualify. Mail's last probe at 48 s is
    // newer than the one from Notes at 47 s, even though Mail also has the oldest.
    EXPECT_THAT(IncidentExplanation::analyze(marked(two)).observed,
                ::testing::StartsWith("Mail's accessibility"));
    // A probe dated far from the marker is not read even when its sample is.
    two[3] = S(48).probe(Probe::didNotReply, {}, 70, "Mail", "com.mail");
    // The probe's own time of 70 s puts it outside 40 to 60 s. Mail is left with one missing reply
    // and no longer qualifies, so Notes is named.
    EXPECT_THAT(IncidentExplanation::analyze(marked(two)).observed,
                ::testing::StartsWith("Notes's accessibility"));
}

TEST(IncidentExplanation, ProcessorLoadAndGpuActivity) {
    // A capacity of 8 cores makes 6.4 busy and 6.39 not.
    auto load = [](double a, double b) {
        // The workload uses just 0.5 cores, below the one core of the heavy-workload rule, so that
        // rule cannot hide a failed capacity check.
        return IncidentExplanation::analyze(
            marked({S(49).cpu(a).logicalCPUs(8),
                    S(50).cpu(b).logicalCPUs(8).workload(workload("w", "Builder", 0.5))}));
    };
    // 6.4 / 8 is exactly the 80% limit and 7 / 8 is 87.5%, so both samples are busy.
    const IncidentExplanation busy = load(6.4, 7);
    EXPECT_EQ(
        busy.observed,
        "At least 80% of the recorded CPU capacity was busy in multiple observations near this incident.");
    EXPECT_EQ(busy.candidate,
              "Builder: 0.50 cores at its captured peak. This is a candidate contributor, not a "
              "confirmed cause.");
    EXPECT_EQ(busy.reviewSearch, "Builder");
    EXPECT_EQ(busy.nextCheck,
              "Review whether the named workload is expected. If you pause it yourself, repeat the "
              "same action and record a follow-up; falling CPU use alone cannot prove the action "
              "feels faster.");
    // 6.39 / 8 is just under 80%. The other sample is still busy, but a single busy observation is
    // not enough.
    EXPECT_EQ(load(6.39, 7).observed, quietObserved);

    // Renderer reaches one core in both samples, which meets the rule's need for multiple
    // observations. The candidate is chosen by peak, so Indexer with 3.25 cores is named although
    // it was recorded once.
    const IncidentExplanation heavy = IncidentExplanation::analyze(
        marked({S(49).workload(workload("a", "Renderer", 1.0)).workload(workload("b", "Indexer", 3.25)),
                S(50).workload(workload("a", "Renderer", 1.5))}));
    EXPECT_EQ(heavy.observed,
              "A recorded workload used at least one CPU core in multiple observations near this "
              "incident. This is activity, not whole-machine saturation.");
    EXPECT_EQ(heavy.candidate,
              "Indexer: 3.25 cores at its captured peak. This is a candidate contributor, not a "
              "confirmed cause.");

    // GPU activity needs 70%, and 69.9 is not rounded up to reach it. When several readings
    // qualify, the text gives the largest.
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(50).gpu(69.9)})).observed, quietObserved);
    const IncidentExplanation gpu = IncidentExplanation::analyze(marked({S(49).gpu(70), S(50).gpu(85)}));
    EXPECT_EQ(gpu.observed, "GPU device activity reached 85% near this incident.");
    EXPECT_EQ(gpu.nextCheck,
              "Repeat the same scrolling or switching action and import the affected app's stacks if it "
              "stalls. Device activity cannot identify which app owns GPU work or measure frame latency.");

    // A main-thread delay counts from 100 ms, and 99.4 stays quiet. The text reports the longest
    // delay rounded to whole milliseconds, so 240.6 becomes 241.
    EXPECT_EQ(IncidentExplanation::analyze(marked({S(50).heartbeat(3, 99.4)})).observed, quietObserved);
    EXPECT_EQ(
        IncidentExplanation::analyze(marked({S(50).heartbeat(3, 100), S(51).heartbeat(3, 240.6)})).observed,
        "PulseVorix's own main thread was delayed by up to 241 ms; no captured resource pressure explains "
        "your "
        "other apps' delay.");
}

TEST(IncidentExplanation, RulesTakePrecedenceInOrder) {
    // This sample meets the thermal, memory, capacity, GPU and workload conditions at once, so the
    // text shows which rule is asked first.
    S all(50);
    all.thermal(ThermalCondition::critical)
        .pressure("Critical")
        .cpu(8)
        .logicalCPUs(8)
        .gpu(90)
        .workload(workload("w", "Busy", 2.0));
    S second(51);
    second.pressure("Critical").cpu(8).logicalCPUs(8).gpu(90).workload(workload("w", "Busy", 2.0));
    // Two of these meet the app-response, capacity and GPU rules together, but neither the thermal
    // nor the memory rule.
    auto probe = [](double t) { return S(t).probe(Probe::didNotReply, {}, t).cpu(8).logicalCPUs(8).gpu(90); };

    // The checks drop the leading condition step by step: thermal state wins first, then memory
    // pressure, then missing app replies, then processor load, which still comes before the GPU at
    // 90%. Moving a rule in analyze changes which text appears here.
    EXPECT_THAT(IncidentExplanation::analyze(marked({all, second})).observed,
                ::testing::StartsWith("Linux reported serious"));
    // One Critical sample is enough for memory pressure, so it outranks the two missing replies
    // that follow it.
    EXPECT_THAT(IncidentExplanation::analyze(marked({second, probe(52), probe(53)})).observed,
                ::testing::StartsWith("Linux memory pressure"));
    EXPECT_THAT(IncidentExplanation::analyze(marked({probe(52), probe(53)})).observed,
                ::testing::StartsWith("Editor's accessibility"));
    EXPECT_THAT(
        IncidentExplanation::analyze(marked({S(52).cpu(8).logicalCPUs(8).gpu(90), S(53).cpu(8).gpu(90)}))
            .observed,
        ::testing::StartsWith("At least 80%"));
}

} // namespace
} // namespace pv
