/*
 * Turns one capture into user-facing sentences by trying causes in a fixed order and returning at
 * the first that holds. analyze picks the samples near the marker, gathers pointers to their
 * incident and workload evidence, and fills the window, unknown and default candidate texts before
 * any rule runs, so an early return leaves with them set. The rule that holds then writes observed
 * and nextCheck, and the memory and processor rules can also name a workload. The order of the
 * blocks is therefore their priority: moving one changes which explanation a capture with several
 * signals gets.
 */
#include "diagnosis/incident_explanation.hpp"

#include "common/display_format.hpp"
#include "diagnosis/capture_window.hpp"
#include "diagnosis/reading_checks.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace pv {
namespace {

// Compared with at-or-above, so a reply of exactly 100 ms counts as slow. The app rule's text
// spells out the same number and has to change with it.
constexpr double slowReplyMilliseconds = 100;
// A share of the largest logical CPU count recorded: with 8 logical CPUs an observation is busy
// from 6.4 used cores.
constexpr double busyCapacityFraction = 0.8;
// Applies to one workload by itself, whatever the size of the machine, which is why its text
// speaks of activity and not of saturation.
constexpr double heavyWorkloadCores = 1.0;
constexpr double gpuBusyPercent = 70;
// Decides only the wording of the fallback; a delay of this program's main thread does not outrank
// the rules before it.
constexpr double delayedQueueMilliseconds = 100;

// Stands as the candidate unless the memory or processor rule finds a workload to name.
constexpr std::string_view noWorkload = "No responsible workload is established by these observations.";

// A workload "node" in project "web" with detail "1.50 cores at its captured peak" gives "node ·
// web: 1.50 cores at its captured peak. This is a candidate contributor, not a confirmed cause."
std::string candidateSentence(const WorkloadEvidence& w, const std::string& detail) {
    return w.name + (w.project ? " · " + *w.project : std::string()) + ": " + detail +
           ". This is a candidate contributor, not a confirmed cause.";
}

// A reading that is present, finite and not negative; anything else is left out and never counts as busy,
// heavy or active.
bool readable(const std::optional<double>& v) {
    // The presence test has to come first, because the value is dereferenced right after it.
    return v && diagnosis::finiteNonNegative(*v);
}

// The probes of one app and version in sample order. A quick reply raises neither counter but
// stays in the list, so it can still supply the group's latest date and name.
struct ProbeGroup {
    std::vector<const AppResponseProbe*> probes;
    std::int64_t slowReplies = 0;
    std::int64_t missingReplies = 0;
};

} // namespace

// "Editor & helpers · PID 42" becomes "Editor" at the first cut, and the second then finds
// nothing. A name with neither mark comes back whole.
std::string IncidentExplanation::searchTerm(std::string_view workloadName) {
    std::string_view term = workloadName;
    if (const auto cut = term.find(" & helpers"); cut != std::string_view::npos) term = term.substr(0, cut);
    if (const auto cut = term.find(" · PID"); cut != std::string_view::npos) term = term.substr(0, cut);
    return std::string(term);
}

IncidentExplanation IncidentExplanation::analyze(const DiagnosticCapture& capture) {
    // Without a marker this stays empty, and the probe filter further down then lets every probe
    // through.
    const std::optional<Date> markerDate =
        capture.marker ? std::optional(capture.marker->date) : std::optional<Date>();
    const std::vector<const SystemSample*> samples =
        diagnosis::windowSamples(capture, markerDate, markerWindowSeconds);

    // These lists point into the capture and are used only during this call; the result keeps its
    // own strings.
    std::vector<const IncidentSampleEvidence*> incidents;
    // Holds one entry per workload and observation, so the same workload can appear several times.
    // The rules below look for a peak among the entries and do not add them up.
    std::vector<const WorkloadEvidence*> workloads;
    bool unreadableProcesses = false;
    for (const SystemSample* s : samples) {
        if (!s->incident) continue;
        incidents.push_back(&*s->incident);
        for (const WorkloadEvidence& w : s->incident->workloads)
            workloads.push_back(&w);
        // One sample with unreadable processes is enough to add the caveat to the unknown text.
        if (s->incident->unavailableProcesses > 0) unreadableProcesses = true;
    }

    IncidentExplanation result;
    result.window =
        std::string(capture.marker ? "Within 10 seconds of your slow-moment marker" : "Recorded window") +
        " · " + display::counted(samples.size(), "observation", "observations");
    result.unknown = std::string("Coincident measurements do not prove a cause. ") +
                     (unreadableProcesses ? "Some process reads were unavailable. " : "") +
                     "Typing-to-display, scrolling and other apps' event queues were not measured.";
    result.candidate = std::string(noWorkload);

    // 1. Thermal pressure.
    const bool hot = std::any_of(samples.begin(), samples.end(), [](const SystemSample* s) {
        // A single hot sample is enough here, while the lesser signals below need a second
        // observation.
        return s->thermal == ThermalCondition::serious || s->thermal == ThermalCondition::critical;
    });
    if (hot) {
        result.observed = "Linux reported serious or critical thermal pressure near this incident.";
        result.nextCheck =
            "Let ongoing work finish and check ventilation. Repeat the same slow action after thermal "
            "pressure settles; record the change and follow-up. Fan RPM alone cannot locate the heat "
            "source.";
        return result;
    }

    // 2. Memory pressure.
    const auto warnings =
        std::count_if(incidents.begin(), incidents.end(), [](const IncidentSampleEvidence* i) {
            return i->pressureLevel() == MemoryPressureLevel::warning;
        });
    const bool critical =
        std::any_of(incidents.begin(), incidents.end(), [](const IncidentSampleEvidence* i) {
            return i->pressureLevel() == MemoryPressureLevel::critical;
        });
    // One critical reading is enough, but warnings need two observations. A lone warning falls
    // through to the next rule.
    if (critical || warnings >= 2) {
        // Swap-out only adds a clause to the sentence; it cannot trigger this rule by itself.
        const bool swapping = std::any_of(samples.begin(), samples.end(), [](const SystemSample* s) {
            return s->memory && readable(s->memory->swapOutBytesPerSecond) &&
                   *s->memory->swapOutBytesPerSecond > 0;
        });
        result.observed = std::string("Linux memory pressure was elevated") +
                          (swapping ? " and active swap-out was recorded" : "") + " near this incident.";
        const WorkloadEvidence* largest = nullptr;
        std::uint64_t largestBytes = 0;
        for (const WorkloadEvidence* w : workloads) {
            // The footprint is preferred and resident memory stands in when it is absent, so the
            // ranking can mix the two measures. The text says "private/resident" for that reason.
            const std::uint64_t bytes = w->footprintBytes.value_or(w->residentBytes);
            // The null test lets the first workload in even at zero bytes, and the strict
            // comparison keeps the earlier entry on a tie.
            if (largest == nullptr || bytes > largestBytes) {
                largest = w;
                largestBytes = bytes;
            }
        }
        if (largest != nullptr) {
            result.candidate =
                candidateSentence(*largest, "peak recorded private/resident memory " +
                                                display::byteCount(display::cappedByteCount(largestBytes)));
            result.reviewSearch = searchTerm(largest->name);
        }
        result.nextCheck =
            "Review the named workload and save its work. If you choose to pause or close it, make one "
            "change, repeat the same slow action, and compare both pressure and app response.";
        return result;
    }

    // 3. The last-used app's accessibility replies.
    std::vector<std::string> order;
    // The map has no defined iteration order, so the keys are also kept in order of first
    // appearance to make the result repeatable.
    std::unordered_map<std::string, ProbeGroup> groups;
    for (const SystemSample* s : samples) {
        if (!s->responsiveness || !s->responsiveness->appProbe) continue;
        const AppResponseProbe& p = *s->responsiveness->appProbe;
        // The probe carries its own date, which is checked apart from that of its sample. The
        // negated comparison also drops a distance that is not a number.
        if (markerDate && !(std::fabs(p.date.since(*markerDate)) <= markerWindowSeconds)) continue;
        // The version is part of the key, so one missing reply in each of two versions of an app
        // does not add up to two.
        const std::string key = p.bundleID.value_or(p.app) + ":" + p.version.value_or("unknown");
        auto [it, inserted] = groups.try_emplace(key);
        if (inserted) order.push_back(key);
        ProbeGroup& g = it->second;
        g.probes.push_back(&p);
        if (p.status == AppResponseProbe::Status::didNotReply) ++g.missingReplies;
        // A reply without a recorded time is neither slow nor missing; it only joins the list.
        if (p.status == AppResponseProbe::Status::replied && p.milliseconds &&
            *p.milliseconds >= slowReplyMilliseconds)
            ++g.slowReplies;
    }
    std::vector<const ProbeGroup*> qualifying;
    for (const std::string& key : order) {
        const ProbeGroup& g = groups.at(key);
        // The two counters are not summed: one slow reply and one missing reply do not qualify.
        if (g.missingReplies >= 2 || g.slowReplies >= 2) qualifying.push_back(&g);
    }
    // Puts the app probed most recently first; equal dates keep the order of first appearance.
    // Each group got a probe when it was created, so back() has an element to return.
    std::stable_sort(qualifying.begin(), qualifying.end(), [](const ProbeGroup* a, const ProbeGroup* b) {
        return a->probes.back()->date > b->probes.back()->date;
    });
    if (!qualifying.empty()) {
        const ProbeGroup& g = *qualifying.front();
        const std::string& app = g.probes.back()->app;
        result.observed = app + "'s accessibility service had " +
                          display::counted(static_cast<std::uint64_t>(g.slowReplies), "reply", "replies") +
                          " taking at least 100 ms and " +
                          display::counted(static_cast<std::uint64_t>(g.missingReplies), "request", "requests") +
                          " without a completed reply near this incident.";
        result.nextCheck =
            "Import a speedscope JSON profile sampled from " + app +
            " while the symptom is happening. Repeat the same action with app probing left on. A "
            "messaging failure can reflect a busy app or a service failure; it is not proof of a "
            "hang.";
        return result;
    }

    // 4. Processor load.
    std::int64_t capacity = 0;
    // Logical CPU counts may differ or be zero between observations. The largest is used, and if
    // it is still zero the busy test is skipped.
    for (const IncidentSampleEvidence* i : incidents)
        capacity = std::max(capacity, i->logicalCPUs);
    std::int64_t busy = 0;
    if (capacity > 0)
        for (const SystemSample* s : samples)
            if (readable(s->usedCPUCores) &&
                *s->usedCPUCores >= busyCapacityFraction * static_cast<double>(capacity))
                ++busy;
    // Counts observations, not workloads: two heavy workloads in one observation give one, while
    // different workloads in two observations give two.
    const auto heavy = std::count_if(incidents.begin(), incidents.end(), [](const IncidentSampleEvidence* i) {
        return std::any_of(i->workloads.begin(), i->workloads.end(), [](const WorkloadEvidence& w) {
            return readable(w.cpuCores) && *w.cpuCores >= heavyWorkloadCores;
        });
    });
    if (busy >= 2 || heavy >= 2) {
        // When both tests hold, the whole-machine sentence wins over the single-workload one.
        result.observed =
            busy >= 2 ? "At least 80% of the recorded CPU capacity was busy in multiple observations "
                        "near this incident."
                      : "A recorded workload used at least one CPU core in multiple observations near "
                        "this incident. This is activity, not whole-machine saturation.";
        const WorkloadEvidence* top = nullptr;
        // The highest single reading wins, even if it was seen once and another workload was busy
        // for longer; a tie keeps the earlier entry.
        for (const WorkloadEvidence* w : workloads)
            if (readable(w->cpuCores) && (top == nullptr || *w->cpuCores > *top->cpuCores)) top = w;
        if (top != nullptr) {
            result.candidate =
                candidateSentence(*top, display::fixed(*top->cpuCores, 2) + " cores at its captured peak");
            result.reviewSearch = searchTerm(top->name);
        }
        result.nextCheck =
            "Review whether the named workload is expected. If you pause it yourself, repeat the same "
            "action and record a follow-up; falling CPU use alone cannot prove the action feels "
            "faster.";
        return result;
    }

    // 5. GPU activity.
    std::optional<double> gpu;
    for (const IncidentSampleEvidence* i : incidents) {
        if (!i->hardware || !i->hardware->gpuUtilizationPercent) continue;
        const double g = *i->hardware->gpuUtilizationPercent;
        // Device activity is a percentage: a value outside 0...100 is no reading.
        if (std::isfinite(g) && g <= 100 && g >= gpuBusyPercent && (!gpu || g > *gpu)) gpu = g;
    }
    // One reading from 70 to 100 percent is enough, and the highest is reported. No candidate is
    // named, since device activity has no owner.
    if (gpu) {
        result.observed = "GPU device activity reached " + display::fixed(*gpu, 0) + "% near this incident.";
        result.nextCheck =
            "Repeat the same scrolling or switching action and import the affected app's stacks if it "
            "stalls. Device activity cannot identify which app owns GPU work or measure frame latency.";
        return result;
    }

    // 6. Nothing captured explains it.
    std::optional<double> delay;
    // The finite test comes before the comparison, so a value that is not a number cannot become
    // the maximum and block later ones.
    for (const SystemSample* s : samples)
        if (s->responsiveness && s->responsiveness->heartbeatMaximumMilliseconds &&
            std::isfinite(*s->responsiveness->heartbeatMaximumMilliseconds) &&
            (!delay || *s->responsiveness->heartbeatMaximumMilliseconds > *delay))
            delay = s->responsiveness->heartbeatMaximumMilliseconds;
    // A delay below 100 ms, or none recorded, gives the general sentence.
    result.observed =
        delay && *delay >= delayedQueueMilliseconds
            ? "PulseVorix's own main thread was delayed by up to " + display::fixed(*delay, 0) +
                  " ms; no captured resource pressure explains your other apps' delay."
            : std::string("No captured resource pressure explains the delay near this incident.");
    result.nextCheck =
        "Repeat the specific typing, switching or scrolling action. Enable the optional app-response "
        "probe or import a speedscope JSON profile sampled from the affected app while it is slow. Quiet CPU "
        "readings do not rule out a blocked app.";
    return result;
}

} // namespace pv
