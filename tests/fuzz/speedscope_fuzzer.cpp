// libFuzzer harness for the speedscope reader: any bytes must end in a profile that keeps the reader's
// bounds or in a ProfileImportError, never in a crash, a hang, another exception or unbounded memory.

#include "profile_checks.hpp"

#include "exchange/profile_readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pv::fuzz::check([&] { return pv::profile_readers::speedscope(pv::fuzz::bytes(data, size)); });
    return 0;
}
