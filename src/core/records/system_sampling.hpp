#pragma once

// What a timed recording needs of a machine sampler: one whole-machine sample per call and a way to start
// its measurement intervals afresh. The live sampler implements it; the recorder depends on this alone.

#include "records/system_sample.hpp"

namespace pv {

class SystemSampling {
public:
    virtual ~SystemSampling() = default;
    // One sample with per-process attribution.
    virtual SystemSample sample() = 0;
    // Drops every baseline, so the next sample starts new intervals.
    virtual void resetMeasurementWindow() = 0;
};

} // namespace pv
