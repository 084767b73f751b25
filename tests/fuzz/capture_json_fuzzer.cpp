// Capture files and the stores' envelopes: any bytes either decode into records that write back out, or
// are refused with an error; nothing crashes.

#include "common/json.hpp"
#include "knowledge/process_lifecycle_journal.hpp"
#include "records/diagnostic_capture.hpp"
#include "stores/store_envelope.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Json document = json::parse(bytes);
        const DiagnosticCapture capture = DiagnosticCapture::fromJson(document);
        // What decoded writes back, and what it writes decodes to the same records.
        const std::string written = json::write(capture.toJson());
        if (DiagnosticCapture::fromJson(json::parse(written)) != capture) __builtin_trap();
    } catch (const std::exception&) {
    }
    StoreEnvelope::decode<std::vector<DiagnosticCapture>>(bytes, "captures");
    StoreEnvelope::decode<DiagnosticCapture>(bytes, "capture");
    StoreEnvelope::decode<std::vector<ProcessLifecycleJournal::Event>>(bytes, "events");
    return 0;
}
