#pragma once

// Every record of the diagnosis data model: samples, captures and the evidence they carry.

#include "records/diagnostic_capture.hpp"
#include "records/follow_up.hpp"
#include "records/incident_evidence.hpp"
#include "records/machine_evidence.hpp"
#include "records/recorded_workload.hpp"
#include "records/responsiveness_evidence.hpp"
#include "records/system_sample.hpp"
