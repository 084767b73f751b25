/*
 * Turns one capture into trace events in a single pass over its samples, then appends the user's
 * mark and wraps everything in a document with its metadata. Workload ids get their process
 * numbers before that pass, so a number does not depend on which sample mentions a workload first.
 * The events share one array in sample order and are not sorted by time. A reading that is absent
 * or not finite adds no event, which leaves a gap in its track instead of a false zero.
 */
#include "exchange/incident_trace_export.hpp"

#include "records/follow_up.hpp"

#include <cmath>
#include <map>
#include <set>

namespace pv::IncidentTraceExport {
namespace {

// Process 1 is the whole machine; workloads are processes of their own from 10 on.
constexpr int machineProcess = 1;
constexpr int firstWorkloadProcess = 10;
// Counters belong to a process rather than a thread, so one constant thread id serves all the
// events.
constexpr int onlyThread = 1;
// Every event names a category: some viewers drop or mishandle events without one. They also let a viewer
// filter the machine's counters, the workloads' tracks and the user's mark apart.
constexpr std::string_view machineCategory = "machine";
constexpr std::string_view workloadCategory = "workload";
constexpr std::string_view markerCategory = "marker";

// Microseconds since the Unix epoch, fractions kept.
double timestamp(Date date) {
    // 1.5 s becomes 1,500,000. For present-day dates the result is near 1.7e15, where a double
    // still resolves a quarter of a microsecond.
    return date.unixSeconds() * 1'000'000;
}

// Events with the same pid and name form one track in the viewer, so a name must stay identical
// from sample to sample. The caller checks that the time and value are finite.
Json counter(std::string_view category, std::string_view name, int pid, double ts, double value) {
    return Json{{"args", {{"value", value}}}, {"cat", category}, {"name", name},       {"ph", "C"},
                {"pid", pid},                 {"tid", onlyThread}, {"ts", ts}};
}

// Workload ids in ascending text order give the process numbers, whatever order they first appear in.
std::map<std::string, int> workloadNumbers(const DiagnosticCapture& capture) {
    // The set drops repeats across samples and sorts as text, so "10" comes before "9".
    std::set<std::string> ids;
    for (const auto& sample : capture.samples)
        if (sample.incident)
            for (const auto& workload : sample.incident->workloads)
                ids.insert(workload.id);
    std::map<std::string, int> numbers;
    // With ids "b" and "a", "a" gets 10 and "b" gets 11, clear of the machine's process 1.
    int next = firstWorkloadProcess;
    for (const auto& id : ids)
        numbers.emplace(id, next++);
    return numbers;
}

} // namespace

std::string data(const DiagnosticCapture& capture) {
    const auto numbers = workloadNumbers(capture);
    std::set<std::string> named;
    Json events = Json::array();
    for (const auto& sample : capture.samples) {
        const double ts = timestamp(sample.timestamp);
        // A machine counter, when the reading is there and finite and the sample's time is finite.
        const auto machine = [&](std::string_view name, std::optional<double> reading) {
            // JSON has no form for NaN or infinity, so the check has to come before the event is
            // built.
            if (reading && std::isfinite(*reading) && std::isfinite(ts))
                events.push_back(counter(machineCategory, name, machineProcess, ts, *reading));
        };
        // These pointers look into the capture and are null where a part is missing; hardware
        // readings exist only within an incident.
        const IncidentSampleEvidence* incident = sample.incident ? &*sample.incident : nullptr;
        const HardwareEvidence* hardware = incident && incident->hardware ? &*incident->hardware : nullptr;
        const ResponsivenessEvidence* responsiveness =
            sample.responsiveness ? &*sample.responsiveness : nullptr;

        machine("System CPU cores", sample.usedCPUCores);
        machine("Estimated memory headroom", sample.memoryHeadroomRatio);
        // A missing group is passed on as an empty reading, so the helper's one check covers both
        // cases.
        machine("Swap-out bytes/sec", sample.memory ? sample.memory->swapOutBytesPerSecond : std::nullopt);
        machine("GPU device utilization percent", hardware ? hardware->gpuUtilizationPercent : std::nullopt);
        machine("CPU sensor maximum Celsius", hardware ? hardware->cpuSensorMaximumCelsius : std::nullopt);
        machine("Observer CPU cores", sample.samplerCPUCores);
        machine("PulseVorix main-thread peak ms",
                responsiveness ? responsiveness->heartbeatMaximumMilliseconds : std::nullopt);
        machine("PulseVorix local input dispatch peak ms",
                responsiveness ? responsiveness->localEventMaximumMilliseconds : std::nullopt);
        // A probe's milliseconds count as a reply time only when its status is replied; with any
        // other status the sample adds nothing to this track.
        const AppResponseProbe* probe =
            responsiveness && responsiveness->appProbe ? &*responsiveness->appProbe : nullptr;
        machine("App accessibility-service reply ms",
                probe && probe->status == AppResponseProbe::Status::replied ? probe->milliseconds
                                                                            : std::nullopt);
        if (hardware && hardware->fans)
            for (const auto& fan : *hardware->fans)
                machine(fan.name + " RPM", fan.rpm);

        if (incident)
            for (const auto& workload : incident->workloads) {
                // The lookup cannot fail, because the numbers were collected from these same
                // samples.
                const int pid = numbers.at(workload.id);
                // The process is named once, at the workload's first appearance; a different name
                // or project in a later sample does not change the label. This event carries no
                // time, so it is written even when the sample has no usable reading.
                if (named.insert(workload.id).second) {
                    std::string label = workload.name;
                    if (workload.project) label += " \u00B7 " + *workload.project;
                    events.push_back(Json{{"args", {{"name", label}}},
                                          {"cat", workloadCategory},
                                          {"name", "process_name"},
                                          {"ph", "M"},
                                          {"pid", pid},
                                          {"tid", onlyThread}});
                }
                if (workload.cpuCores && std::isfinite(*workload.cpuCores) && std::isfinite(ts))
                    events.push_back(counter(workloadCategory, "CPU cores", pid, ts, *workload.cpuCores));
            }
    }
    // The mark reads as the report shows it, not in its stored wording.
    if (capture.marker)
        events.push_back(Json{{"cat", markerCategory},
                              {"name", displaySymptomText(capture.marker->symptom)},
                              {"ph", "i"},
                              {"pid", machineProcess},
                              {"s", "g"},
                              {"tid", onlyThread},
                              {"ts", timestamp(capture.marker->date)}});

    // The events are moved into the document, so they must all have been added by now.
    const Json document{
        {"displayTimeUnit", "ms"},
        {"metadata",
         {{"source", "PulseVorix native observations"},
          {"clock", "Unix epoch microseconds"},
          {"limitations", "Sampled counters and scoped dispatch/service latency; no OS scheduler trace or "
                          "input-to-display measurement. Missing readings remain omitted."}}},
        {"traceEvents", std::move(events)},
    };
    return json::write(document, json::Slash::plain);
}

} // namespace pv::IncidentTraceExport
