// The review notes file, which anyone with access to the user's data folder may have changed: any bytes
// either read as notes that write back to the same notes, or read as none; nothing crashes.

#include "audits/app_access_review_store.hpp"
#include "common/json.hpp"
#include "stores/store_envelope.hpp"

#include <cstdint>
#include <string>
#include <vector>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto stored = StoreEnvelope::decode<std::vector<AppAccessReviewNote>>(bytes, "notes");
    if (!stored) return 0;
    const auto notes = AppAccessReviewStore::valid(*stored);
    for (const auto& note : notes)
        if (!AppAccessReviewStore::isValid(note)) __builtin_trap();
    Json document = Json::object();
    document["notes"] = json::encode(notes);
    document["version"] = 1;
    const auto again = StoreEnvelope::decode<std::vector<AppAccessReviewNote>>(json::write(document), "notes");
    if (!again || AppAccessReviewStore::valid(*again) != notes) __builtin_trap();
    return 0;
}
