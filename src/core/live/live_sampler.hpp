#pragma once

#include "sampling/live_snapshot.hpp"
#include "sampling/workload_sampler.hpp"

#include <memory>

namespace pv {

// The process-table sampler as the live model uses it: one full pass, and a new measurement window. The
// model's tests put a scripted sampler in its place.
class LiveSampler {
public:
    virtual ~LiveSampler() = default;
    virtual LiveSnapshot sample(bool includePorts) = 0;
    virtual void resetMeasurementWindow() = 0;
};

// The workload sampler over this machine.
class WorkloadLiveSampler final : public LiveSampler {
public:
    WorkloadLiveSampler() = default;
    explicit WorkloadLiveSampler(WorkloadSampler::Sources sources) : sampler_(std::move(sources)) {}
    LiveSnapshot sample(bool includePorts) override { return sampler_.sample(includePorts); }
    void resetMeasurementWindow() override { sampler_.resetMeasurementWindow(); }

private:
    WorkloadSampler sampler_;
};

} // namespace pv
