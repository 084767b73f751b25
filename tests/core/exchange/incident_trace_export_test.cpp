/*
 * Builds captures from hand-made samples, exports them as trace event JSON and checks which events
 * come out, in what order and with which values. The helpers work on offsets in seconds from one
 * fixed start, so expected timestamps follow from the same arithmetic as the samples. exported()
 * checks the text against the trace event rules before parsing it, so the tests that use it also
 * cover the format. The parsed form keeps the order of keys, which lets tests compare that order
 * too. The last test hands the text to a real trace engine and is skipped where that is not
 * installed.
 */
#include "exchange/incident_trace_export.hpp"

#include "command_run.hpp"
#include "crafted_tree.hpp"
#include "trace_event_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace pv {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// 2026-03-14 08:26:53.5 UTC.
const Date start = Date::fromUnix(1'773'476'813.5);

WorkloadEvidence workload(std::string id, std::string name, std::optional<double> cpu,
                          std::optional<std::string> project = std::nullopt) {
    return WorkloadEvidence{
        .id = std::move(id), .name = std::move(name), .project = std::move(project), .cpuCores = cpu};
}

// The incident part is present even with no workloads, so callers can write through s.incident->
// without creating it first.
SystemSample sample(double offset, std::vector<WorkloadEvidence> workloads = {}) {
    SystemSample s{.timestamp = start.adding(offset)};
    s.incident = IncidentSampleEvidence{.workloads = std::move(workloads)};
    return s;
}

// A sample with every machine reading present.
SystemSample fullSample(double offset) {
    SystemSample s = sample(offset);
    s.usedCPUCores = 2.5;
    s.memoryHeadroomRatio = 0.375;
    s.memory = MemoryEvidence{.swapOutBytesPerSecond = 4096};
    s.samplerCPUCores = 0.0625;
    // Fan 2 has no speed and must vanish from the trace. Fan 3 has a speed and a zero in its last
    // field, and that zero must not keep it out.
    s.incident->hardware = HardwareEvidence{
        .fans = std::vector<FanEvidence>{{"Fan 1", 1800.5, 6000},
                                         {"Fan 2", std::nullopt, 6000},
                                         {"Fan 3", 900, 0}},
        .cpuSensorMaximumCelsius = 71.25,
        .gpuUtilizationPercent = 12.5,
    };
    // Of these numbers only 12.5, 3.25 and 42.5 reach the trace, as the main-thread peak, the
    // dispatch peak and the app's reply time. The reply counts only because the status is replied.
    s.responsiveness = ResponsivenessEvidence(start, start, 5, 12.5, 9, 3.25,
                                              AppResponseProbe(start, "Editor", std::nullopt, std::nullopt,
                                                               AppResponseProbe::Status::replied, 42.5, 250));
    return s;
}

// A broken rule is reported without stopping the test, so the comparisons that follow still run
// and show what was written.
OrderedJson exported(const DiagnosticCapture& capture) {
    const std::string text = IncidentTraceExport::data(capture);
    EXPECT_EQ(test::traceEventRuleViolations(text), std::vector<std::string>{});
    return OrderedJson::parse(text);
}

double microseconds(double offset) {
    return start.adding(offset).unixSeconds() * 1e6;
}

TEST(IncidentTraceExport, WritesTheEnvelopeEvenForAnEmptyCapture) {
    // Compared as text, not as parsed JSON, so key order and spacing are fixed as well. The raw
    // strings join without a separator, which is why the pieces that break between words end in a
    // space. With no samples, traceEvents is still written, as an empty array.
    EXPECT_EQ(
        IncidentTraceExport::data(DiagnosticCapture{}),
        R"({"displayTimeUnit":"ms","metadata":{"clock":"Unix epoch microseconds","limitations":"Sampled )"
        R"(counters and scoped dispatch/service latency; no OS scheduler trace or input-to-display )"
        R"(measurement. Missing readings remain omitted.","source":"PulseVorix native observations"},)"
        R"("traceEvents":[]})");
    EXPECT_EQ(IncidentTraceExport::defaultFileName, "PulseVorix-incident.json");
}

TEST(IncidentTraceExport, WritesTheMachineCountersOfASampleInOrder) {
    const OrderedJson doc = exported(DiagnosticCapture{.samples = {fullSample(0)}});
    const OrderedJson& events = doc["traceEvents"];
    std::vector<std::pair<std::string, double>> counters;
    for (const auto& e : events)
        counters.emplace_back(e["name"], e["args"]["value"]);
    EXPECT_EQ(counters, (std::vector<std::pair<std::string, double>>{
                            {"System CPU cores", 2.5},
                            {"Estimated memory headroom", 0.375},
                            {"Swap-out bytes/sec", 4096},
                            {"GPU device utilization percent", 12.5},
                            {"CPU sensor maximum Celsius", 71.25},
                            {"Observer CPU cores", 0.0625},
                            {"PulseVorix main-thread peak ms", 12.5},
                            {"PulseVorix local input dispatch peak ms", 3.25},
                            {"App accessibility-service reply ms", 42.5},
                            {"Fan 1 RPM", 1800.5},
                            {"Fan 3 RPM", 900}, // a fan without a reading is skipped
                        }));
    const OrderedJson& first = events[0];
    // The type is checked apart from the value, because the JSON library would also find 1.0 equal
    // to 1.
    EXPECT_TRUE(first["pid"].is_number_integer());
    EXPECT_TRUE(first["tid"].is_number_integer());
    EXPECT_EQ(first["pid"], 1);
    EXPECT_EQ(first["ph"], "C");
    EXPECT_DOUBLE_EQ(first["ts"].get<double>(), microseconds(0));
    // An exact comparison, unlike the one above, which allows a few units of rounding. It holds
    // the export to this order of steps: add the offset to Unix time first, then scale to
    // microseconds.
    EXPECT_EQ(first["ts"].get<double>(), (start.secondsSinceReference + 978'307'200) * 1'000'000);
    std::vector<std::string> keys;
    for (const auto& [key, value] : first.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"args", "cat", "name", "ph", "pid", "tid", "ts"}));
    EXPECT_EQ(first["cat"], "machine");
}

TEST(IncidentTraceExport, LeavesOutWhatTheSampleLacks) {
    // Of the eleven counters of a full sample, seven go: four with the hardware (GPU, sensor and
    // two fans), the two CPU readings that are not finite, and the reply time of an app that did
    // not reply. Four are left.
    SystemSample noHardware = fullSample(1);
    noHardware.incident->hardware.reset();
    noHardware.usedCPUCores = nan;
    noHardware.samplerCPUCores = infinity;
    noHardware.responsiveness->appProbe->status = AppResponseProbe::Status::didNotReply;
    SystemSample timeless = fullSample(2);
    // Without a finite time none of this sample's events can be placed, so its readings are left
    // out although they are present.
    timeless.timestamp = Date{nan};
    SystemSample bare = sample(3);
    bare.incident.reset();

    const OrderedJson doc = exported(DiagnosticCapture{.samples = {noHardware, timeless, bare}});
    std::vector<std::string> names;
    for (const auto& e : doc["traceEvents"])
        names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Estimated memory headroom", "Swap-out bytes/sec",
                                               "PulseVorix main-thread peak ms",
                                               "PulseVorix local input dispatch peak ms"}));
}

TEST(IncidentTraceExport, NumbersWorkloadsByIdAndNamesEachOnceBeforeItsFirstCounter) {
    DiagnosticCapture capture;
    // The first sample gives no CPU value for b but is the only one that carries the project, so
    // the label "Builder · pulse" shows that the name is taken from a workload's first appearance.
    capture.samples.push_back(sample(0, {workload("b", "Builder", std::nullopt, "pulse")}));
    for (int i = 1; i <= 4; ++i)
        capture.samples.push_back(
            sample(i, {workload("b", "Builder", 1.5 + i), workload("a", "Archiver", 0.5)}));
    // This is workload a in the sample at offset 2, so only b has a counter there: 3.5 is followed
    // directly by 4.5.
    capture.samples[2].incident->workloads[1].cpuCores = nan;

    const OrderedJson doc = exported(capture);
    std::vector<std::tuple<std::string, int, std::string>> events; // name, pid, label or value
    for (const auto& e : doc["traceEvents"])
        events.emplace_back(e["name"], e["pid"],
                            e["ph"] == "M" ? e["args"]["name"].get<std::string>()
                                           : e["args"]["value"].dump());
    // Pids start at 10 in the order of the ids, not of appearance: a gets 10 and b gets 11
    // although b comes first in each sample. Pid 1 stays with the machine counters.
    EXPECT_EQ(events, (std::vector<std::tuple<std::string, int, std::string>>{
                          {"process_name", 11, "Builder \u00B7 pulse"},
                          {"CPU cores", 11, "2.5"},
                          {"process_name", 10, "Archiver"},
                          {"CPU cores", 10, "0.5"},
                          {"CPU cores", 11, "3.5"},
                          {"CPU cores", 11, "4.5"},
                          {"CPU cores", 10, "0.5"},
                          {"CPU cores", 11, "5.5"},
                          {"CPU cores", 10, "0.5"},
                      }));
    const OrderedJson& name = doc["traceEvents"][0];
    EXPECT_FALSE(name.contains("ts"));
    EXPECT_EQ(name["tid"], 1);
    EXPECT_EQ(name["cat"], "workload");
    EXPECT_EQ(doc["traceEvents"][1]["cat"], "workload");
}

TEST(IncidentTraceExport, EndsWithTheMarkerAsAGlobalInstant) {
    DiagnosticCapture capture{.samples = {sample(0, {workload("a", "Archiver", 1)})}};
    capture.marker = IncidentMarker(start.adding(0.25), "Typing lag", std::nullopt);
    const OrderedJson doc = exported(capture);
    const OrderedJson& marker = doc["traceEvents"].back();
    // Comparing dumps of ordered JSON checks the order of keys as well as the values. The
    // timestamp goes through dump() on both sides, so its digits are formatted alike. The scope
    // "g" makes the instant span the whole trace.
    EXPECT_EQ(marker.dump(),
              OrderedJson::parse(R"({"cat":"marker","name":"Typing lag","ph":"i","pid":1,"s":"g","tid":1,"ts":)" +
                                 OrderedJson(microseconds(0.25)).dump() + "}")
                  .dump());

    // A stored symptom that names the Mac is written as the report shows it.
    capture.marker = IncidentMarker(start, "Whole Mac felt slow", std::nullopt);
    EXPECT_EQ(exported(capture)["traceEvents"].back()["name"], "Whole computer felt slow");

    // A marker alone is enough for an event; no sample has to surround it.
    const OrderedJson alone = exported(DiagnosticCapture{.marker = capture.marker});
    EXPECT_EQ(alone["traceEvents"].size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : alone.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"displayTimeUnit", "metadata", "traceEvents"}));
}

TEST(IncidentTraceExport, OpensInChromesTraceEngine) {
    const std::string node = PV_NODE_EXECUTABLE;
    const std::string engine = PV_TRACE_ENGINE_DIR;
    // A value ending in -NOTFOUND is what CMake stores when its search for a program fails, so it
    // is treated like an empty path.
    if (node.empty() || node.ends_with("-NOTFOUND") ||
        !std::filesystem::exists(engine + "/node_modules/@paulirish/trace_engine"))
        GTEST_SKIP() << "node or the trace engine is missing (scripts/lib/fetch_trace_engine.sh fetches it)";

    DiagnosticCapture capture{.samples = {fullSample(0), fullSample(2)}};
    // The workload lists are replaced while the machine readings stay, so the engine gets
    // counters, names and a marker in one file. Builder is missing from the second sample and must
    // still be named.
    capture.samples[0].incident->workloads = {workload("b", "Builder", 1.5, "pulse"),
                                              workload("a", "Archiver", 0.5)};
    capture.samples[1].incident->workloads = {workload("a", "Archiver", 0.75)};
    capture.marker = IncidentMarker(start.adding(1), "Typing lag", std::nullopt);
    const std::string text = IncidentTraceExport::data(capture);

    test::CraftedTree folder;
    folder.write(std::string(IncidentTraceExport::defaultFileName), text);
    const auto run = test::runCommand(node, {PV_TRACE_ENGINE_CHECK, engine,
                                             folder.path(std::string(IncidentTraceExport::defaultFileName))});
    // Stops here on failure, since the output of a failed run need not be JSON; the error text is
    // shown instead.
    ASSERT_EQ(run.status, 0) << run.err;
    const auto seen = nlohmann::json::parse(run.out);
    // An equal count shows that the engine dropped no event while loading the file.
    EXPECT_EQ(seen["events"], nlohmann::json::parse(text)["traceEvents"].size());
    EXPECT_EQ(seen["processNames"], nlohmann::json::parse(R"({"10":"Archiver","11":"Builder · pulse"})"));
}

} // namespace
} // namespace pv
