#pragma once

// The plain state of the live model: everything the live pages, the menu-bar status, the agent wall and the
// load-alert centre read, as values without Qt. The application's live model holds one of these beside the
// services it owns (sampler, heartbeat, reader, stores) and announces each change; the pure decisions over
// this state live beside it in this folder.

#include "agents/agent_session_state.hpp"
#include "common/date.hpp"
#include "live/app_response_reader.hpp"
#include "live/foreground_context.hpp"
#include "live/live_page.hpp"
#include "live/measurement_state.hpp"
#include "live/page_rows.hpp"
#include "live/process_sort.hpp"
#include "process/live_process.hpp"
#include "process/process_identity.hpp"
#include "process/stop_result.hpp"
#include "process/workload_index.hpp"
#include "records/system_sample.hpp"
#include "sampling/live_snapshot.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pv {

// One open stop review.
struct LiveReview {
    std::uint64_t id = 0;
    std::vector<LiveProcess> targets{};
};

// One used-memory point of the memory chart.
struct MemoryPoint {
    std::uint64_t id = 0; // new per point
    Date date{};          // the date of the snapshot it came from
    double used = 0;      // fraction of physical memory in use, 0...1
};

// The toolbar metric whose top contributors are listed.
enum class ToolbarMetric { ram, pressure, swap, sockets };

template <> struct JsonEnumTable<ToolbarMetric> {
    static constexpr std::array entries{
        std::pair{ToolbarMetric::ram, std::string_view("ram")},
        std::pair{ToolbarMetric::pressure, std::string_view("pressure")},
        std::pair{ToolbarMetric::swap, std::string_view("swap")},
        std::pair{ToolbarMetric::sockets, std::string_view("sockets")},
    };
};

struct LiveModelState {
    // --- What the pages show (each change is announced) ---
    // The newest sampled snapshot; each write rebuilds `index` and drops the memoised rows.
    std::optional<LiveSnapshot> snapshot{};
    std::string search{};
    ProcessSortOrder sortOrder = ProcessSortKeys::defaultOrder();
    std::unordered_set<ProcessIdentity> selection{};
    bool includeSystem = false;
    ProcessGrouping grouping = ProcessGrouping::none;
    // Used-memory points of the last 300 s.
    std::vector<MemoryPoint> memoryHistory{};
    std::optional<LiveReview> review{};
    std::vector<StopResult> outcomes{};
    bool performingAction = false;
    bool refreshing = false;
    std::optional<std::string> exportNotice{};
    // A navigation request for the main window, set by load alerts.
    std::optional<std::string> requestedDestination{};
    // Samples now held in the incident buffer.
    std::int64_t recentEvidenceCount = 0;
    // The evidence sample of the newest refresh pass.
    std::optional<SystemSample> latestEvidence{};
    // The socket inventory is wanted (set while a page with a ports column is shown).
    bool inspectPorts = false;
    // Whether the app-response probe may run; stored in the user defaults.
    bool appResponseEnabled = false;
    // Whether the accessibility service trusts this program (on Linux: the desktop's accessibility support is
    // on); refreshed at every pass. Known once a pass has asked.
    bool appResponsePermissionAvailable = false;
    bool appResponsePermissionKnown = false;
    // The service's whole answer behind that flag: "off" is an answer, "unavailable" the lack of one, with
    // its reason.
    AccessibilityTrust appResponseTrust{};

    // --- The agent half: stored, shared and parked signals, Codex links, absent agents, last activities.
    // Each change of the signals, links and absent set is announced.
    AgentSessionState agents{};

    // --- Bookkeeping that is not announced ---
    // Pause switch, new-window request and measurement generation.
    MeasurementState measurement{};
    // Ids (UUID text) of the window surfaces now visible; empty means background sampling.
    std::unordered_set<std::string> visibleSurfaces{};
    // Written only by the load-alert centre; shortens the background cadence.
    bool needsCloserMonitoring = false;
    // The last frontmost application other than this program.
    ForegroundContext foreground{};
    // A timed capture runs.
    bool capturingIncident = false;
    // Parent and child links of the current snapshot.
    WorkloadIndex index{};
    // The memoised rows of each page, the folded agent rows and the agent roots of the current snapshot.
    PageRowMemo rowMemo{};
    // The lifecycle journal was restored from its store.
    bool lifecycleLoaded = false;
    // Identities whose exit a refresh pass has confirmed.
    std::unordered_set<ProcessIdentity> confirmedExits{};
};

// The used memory of the snapshot as a byte text: (1 - headroom ratio) x physical memory, capped at the
// largest signed 64-bit count; "—" without a snapshot or without a finite ratio within 0...1.
std::string usedMemoryText(const std::optional<LiveSnapshot>& snapshot, std::uint64_t physicalMemory);
inline constexpr std::string_view unavailableFigure = "\u2014";

// Listening ports over all processes of the snapshot (a socket listed under two processes counts twice); 0
// without a snapshot.
std::int64_t portCount(const std::optional<LiveSnapshot>& snapshot);

// The default sort key: processor use in percent, or -1 for a process without a reading, so it sorts last
// in the descending order.
double sortCPU(const LiveProcess& process);

// MemTotal of <procRoot>/meminfo, the same total the memory headroom ratio is measured against; 0 when it
// cannot be read.
std::uint64_t physicalMemoryBytes(const std::string& procRoot = "/proc");

} // namespace pv
