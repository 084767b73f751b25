// Path data as the kit reads its drawings: any bytes parse to some path or none, never a crash or a loop,
// and reading stops within the text.

#include "marks/svg_path.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t stopped = 0;
    const auto commands = SVGPath::commands(text, &stopped);
    if (stopped > size) std::abort();
    SVGPath::path(commands);
    return 0;
}
