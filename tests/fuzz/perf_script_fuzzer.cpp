// libFuzzer harness for the perf script reader, with the check that tells it from the other formats. The
// importer hands it only UTF-8 text, so other bytes are skipped here.

#include "profile_checks.hpp"

#include "common/text.hpp"
#include "exchange/profile_readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = pv::fuzz::bytes(data, size);
    if (!pv::text::isValidUtf8(text)) return 0;
    pv::profile_readers::looksLikePerfScript(text);
    pv::fuzz::check([&] { return pv::profile_readers::perfScript(text); });
    return 0;
}
