/*
 * Reads the raw values through a C probe handle and converts them to evidence in which an
 * implausible value is absent. The constructor creates the handle, read fills a raw reading with
 * it, and the destructor gives it back. The conversion depends on the raw reading alone, so it can
 * be used without a handle.
 */
#include "sampling/hardware_evidence_reader.hpp"

#include <string_view>

namespace pv {

namespace {

// Fans are named by their position in the probe's order, counted from 1.
constexpr std::string_view fanNamePrefix = "Fan ";

} // namespace

HardwareEvidenceReader::HardwareEvidenceReader(const std::string& sysRoot)
    : reader_(pv_hardware_create_at(sysRoot.c_str())) {}

HardwareEvidenceReader::~HardwareEvidenceReader() {
    pv_hardware_destroy(reader_);
}

HardwareEvidence HardwareEvidenceReader::read() {
    PVHardwareReading reading{};
    pv_hardware_read(reader_, &reading);
    return evidence(reading);
}

HardwareEvidence HardwareEvidenceReader::evidence(const PVHardwareReading& reading) {
    HardwareEvidence out;
    // A count outside this range leaves the fan list absent, while a count of 0 gives a list that
    // is present and empty. The upper bound also limits the index used on the raw arrays.
    if (reading.fanCount >= 0 && reading.fanCount <= PV_HARDWARE_MAX_FANS) {
        std::vector<FanEvidence> fans;
        fans.reserve(static_cast<std::size_t>(reading.fanCount));
        for (int i = 0; i < reading.fanCount; ++i) {
            // A fan whose speed is implausible keeps its entry, so the fans after it keep their
            // numbers.
            fans.push_back(FanEvidence{
                .name = std::string(fanNamePrefix) + std::to_string(i + 1),
                .rpm = HardwareEvidence::valid(reading.fanRPM[i], 0, maximumRPM),
                .maximumRPM = HardwareEvidence::valid(reading.fanMaxRPM[i], minimumStatedRPM, maximumRPM),
            });
        }
        out.fans = std::move(fans);
    }
    out.cpuSensorMaximumCelsius = HardwareEvidence::valid(reading.cpuMaxC, minimumCelsius, maximumCelsius);
    out.gpuSensorMaximumCelsius = HardwareEvidence::valid(reading.gpuMaxC, minimumCelsius, maximumCelsius);
    // The sensor counts are copied as reported, even when the matching temperature is left out.
    out.cpuSensorCount = reading.cpuSensorCount;
    out.gpuSensorCount = reading.gpuSensorCount;
    out.gpuUtilizationPercent = HardwareEvidence::valid(reading.gpuUtilPercent, 0, 100);
    return out;
}

} // namespace pv
