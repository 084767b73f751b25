#pragma once

// Helpers shared by the fuzz harnesses: one input cut into several texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv::fuzz {

// The input as text, cut at each NUL byte into at most `pieces` parts (the last keeps any further NULs).
inline std::vector<std::string_view> pieces(const std::uint8_t* data, std::size_t size, std::size_t pieces) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < pieces) {
        const auto nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        out.push_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    out.push_back(rest);
    out.resize(pieces);
    return out;
}

} // namespace pv::fuzz
