/*
 * Builds one JSON document from a live snapshot. Processes are ordered by pid and their positions
 * in that order become the aliases, so the map from pid to position must be complete before the
 * first record is written: a parent may sort after its child. Raw pids and start times serve for
 * ordering and linking but are not written. Optional values that are missing leave their key out,
 * so a reader can tell unknown from zero.
 */
#include "exchange/snapshot_export.hpp"

#include "common/json.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pv {
namespace {

// A number that is empty or not finite is left out of the document, never written as null.
void putFinite(Json& object, std::string_view key, const std::optional<double>& value) {
    // JSON has no notation for NaN or infinity, so a missing key stands for these as well as for
    // an empty value.
    if (value && std::isfinite(*value)) object[std::string(key)] = *value;
}

// Counts are integers, so being present is the only condition; a zero is written as zero.
template <class I> void putCount(Json& object, std::string_view key, const std::optional<I>& value) {
    if (value) object[std::string(key)] = *value;
}

Json memoryRecord(const MemoryEvidence& memory) {
    Json record = Json::object();
    record["freeBytes"] = memory.freeBytes;
    record["inactiveBytes"] = memory.inactiveBytes;
    record["wiredBytes"] = memory.wiredBytes;
    record["fileBackedBytes"] = memory.fileBackedBytes;
    record["compressedBytes"] = memory.compressedBytes;
    // The rates and their interval are optional, unlike the byte counts above, and each can be
    // missing on its own.
    putFinite(record, "swapInBytesPerSecond", memory.swapInBytesPerSecond);
    putFinite(record, "swapOutBytesPerSecond", memory.swapOutBytesPerSecond);
    putFinite(record, "rateIntervalSeconds", memory.rateIntervalSeconds);
    record["limits"] = SnapshotExport::memoryLimitsText;
    return record;
}

Json powerRecord(const PowerEvidence& power) {
    Json record = Json::object();
    record["lowPowerMode"] = power.lowPowerMode;
    putCount(record, "cpuSpeedLimitPercent", power.cpuSpeedLimitPercent);
    putCount(record, "schedulerLimitPercent", power.schedulerLimitPercent);
    record["fanRPMStatus"] = SnapshotExport::unqualifiedSensorStatus;
    record["temperatureStatus"] = SnapshotExport::unqualifiedSensorStatus;
    record["limits"] = SnapshotExport::powerLimitsText;
    return record;
}

Json portRecord(const ListeningPort& port) {
    Json record = Json::object();
    record["number"] = port.port;
    // Any transport other than tcp is written as UDP, so a new kind of port would need its own
    // case here.
    record["transport"] = port.transport == ListeningPort::tcp ? "TCP" : "UDP";
    record["scope"] = port.loopback ? "loopback" : "non-loopback";
    return record;
}

} // namespace

std::string SnapshotExport::data(const LiveSnapshot& snapshot, std::uint64_t physicalMemory) {
    std::vector<const LiveProcess*> sorted;
    sorted.reserve(snapshot.processes().size());
    for (const auto& process : snapshot.processes())
        sorted.push_back(&process);
    // The sort must be stable: entries with the same pid keep the snapshot's order, which decides
    // the one that counts as first below.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LiveProcess* a, const LiveProcess* b) { return a->id().pid < b->id().pid; });

    // On a repeated pid the first occurrence gives the alias and stands for the pid as a parent.
    std::unordered_map<std::int32_t, std::size_t> firstByPID;
    firstByPID.reserve(sorted.size());
    // try_emplace leaves an existing entry alone. Pids 40, 7, 40 sort to 7, 40, 40 and get
    // process-1, process-2, process-2; a following pid 50 is process-4, so alias numbers can have
    // gaps.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        firstByPID.try_emplace(sorted[i]->id().pid, i);
    const auto alias = [](std::size_t index) { return std::string(aliasPrefix) + std::to_string(index + 1); };

    Json processes = Json::array();
    for (const LiveProcess* process : sorted) {
        Json record = Json::object();
        record["alias"] = alias(firstByPID.at(process->id().pid));
        // A parent pid reused by a younger process never links two unrelated processes.
        if (const auto parent = firstByPID.find(process->parent()); parent != firstByPID.end()) {
            // A parent cannot have started after its child; equal start times still link. When the
            // test fails, or the parent is not in the snapshot, the record simply has no
            // parentAlias.
            if (sorted[parent->second]->id().started <= process->id().started)
                record["parentAlias"] = alias(parent->second);
        }
        if (process->agent()) record["agent"] = *process->agent();
        putFinite(record, "cpuPercent", process->cpu());
        record["residentBytes"] = process->memory();
        putCount(record, "physicalFootprintBytes", process->footprint());
        putCount(record, "cumulativeDiskReadBytes", process->diskReadBytes());
        putCount(record, "cumulativeDiskWrittenBytes", process->diskWrittenBytes());
        Json ports = Json::array();
        for (const auto& port : process->ports())
            ports.push_back(portRecord(port));
        record["ports"] = std::move(ports);
        record["portsIncomplete"] = process->portsIncomplete();
        processes.push_back(std::move(record));
    }

    const SystemSample& system = snapshot.system();
    Json document = Json::object();
    document["schema"] = schema;
    document["capturedAt"] = snapshot.date().iso8601();
    document["socketSampleAt"] = snapshot.portsDate().iso8601();
    document["physicalMemoryBytes"] = physicalMemory;
    putFinite(document, "memoryHeadroomRatio", system.memoryHeadroomRatio);
    putFinite(document, "systemCPUCores", system.usedCPUCores);
    document["pressure"] = enumText(snapshot.pressure());
    putCount(document, "swapBytes", system.swapUsedBytes);
    putCount(document, "compressedBytes", snapshot.compressed());
    // The evidence sections appear only when the system sample carries them.
    if (system.memory) document["memoryEvidence"] = memoryRecord(*system.memory);
    if (system.power) document["powerEvidence"] = powerRecord(*system.power);
    document["thermal"] = enumText(system.thermal);
    if (std::isfinite(snapshot.scanSeconds())) document["scanSeconds"] = snapshot.scanSeconds();
    document["unavailableProcesses"] = snapshot.unavailableProcesses();
    document["processes"] = std::move(processes);
    document["privacy"] = privacyText;
    document["limits"] = limitsText;
    return json::writePretty(document, json::Slash::escaped);
}

} // namespace pv
