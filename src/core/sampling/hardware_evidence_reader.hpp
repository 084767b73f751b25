#pragma once

// Turns the hardware probe's raw readings into HardwareEvidence: unavailable marks become absent values,
// the plausibility ranges are applied once more, fans get their names and the provenance note is attached.

#include "pv_hardware.h"
#include "records/machine_evidence.hpp"

#include <string>

namespace pv {

class HardwareEvidenceReader {
public:
    // Ranges of this layer; a stated fan maximum and a temperature must be a little above 0, where the probe
    // accepts any value above 0.
    static constexpr double maximumRPM = 30000;
    static constexpr double minimumStatedRPM = 1;
    static constexpr double minimumCelsius = 0.01;
    static constexpr double maximumCelsius = 150;

    // Owns one probe handle over `sysRoot` ("/sys" on a live system). Never fails: without a handle every
    // read is empty.
    explicit HardwareEvidenceReader(const std::string& sysRoot = "/sys");
    ~HardwareEvidenceReader();
    HardwareEvidenceReader(const HardwareEvidenceReader&) = delete;
    HardwareEvidenceReader& operator=(const HardwareEvidenceReader&) = delete;

    // One probe read, converted. Never fails.
    HardwareEvidence read();

    // The conversion of one raw reading.
    static HardwareEvidence evidence(const PVHardwareReading& reading);

private:
    PVHardware* reader_;
};

} // namespace pv
