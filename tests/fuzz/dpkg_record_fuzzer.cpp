// The package manager's records of installed files: dpkg's "info/<package>.md5sums" lists and its "status"
// file, which a broken package or a damaged disk may leave in any state. Both readers find what is there or
// nothing, never crash, and what they find is what the text says.

#include "audits/package_record.hpp"
#include "fuzz_input.hpp"

#include <cstdint>
#include <string>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const auto piece = fuzz::pieces(data, size, 2);

    // A digest found is on a line of its own, two spaces before the name.
    for (const std::string_view name : {piece[0], std::string_view("usr/bin/x")})
        if (const auto digest = PackageRecord::listedDigest(piece[1], name)) {
            if (digest->size() != 32) __builtin_trap();
            const std::string line = *digest + "  " + std::string(name);
            const auto at = piece[1].find(line);
            if (at == std::string_view::npos) __builtin_trap();
        }
    // A version is the rest of one line.
    for (const std::string_view package : {piece[0], std::string_view("x"), std::string_view("x:amd64")}) {
        const std::string version = PackageRecord::statusVersion(piece[1], package);
        if (version.find('\n') != std::string::npos) __builtin_trap();
        if (!version.empty() && whole.find("Version: " + version) == std::string_view::npos) __builtin_trap();
    }
    return 0;
}
