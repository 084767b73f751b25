#pragma once

// The samples of a capture that the diagnosis engines read. A stored capture may hold samples outside its
// window, samples stamped with the same time, or timestamps that are not numbers; every engine reads the
// same distinct in-window samples so their counts agree.

#include "common/date.hpp"
#include "records/diagnostic_capture.hpp"

#include <optional>
#include <vector>

namespace pv::diagnosis {

// The capture's samples, in stored order, whose timestamp is finite and within startedAt...endedAt (both
// inclusive; a bound that is not a number keeps no sample), keeping only the first sample of each
// timestamp. With `near`, only samples at most `radius`
// seconds from it (either side, inclusive) are kept.
std::vector<const SystemSample*> windowSamples(const DiagnosticCapture& capture,
                                               std::optional<Date> near = std::nullopt, double radius = 0);

} // namespace pv::diagnosis
