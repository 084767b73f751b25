#pragma once

#include <cstddef>
#include <string_view>

namespace pv::json {

// No document this program reads nests deeper than a few levels. A deeper one is hostile: its values would
// be copied, compared and written by recursion that a deep enough chain runs off the stack. json::parse and
// every other reader of JSON from outside (files, the hook's input) refuse such text while they parse it.
inline constexpr std::size_t maximumDepth = 64;

// Throws JsonDecodeError (empty path) when arrays and objects in `text` nest deeper than maximumDepth (an
// empty array or object is one level). One pass over the text that builds nothing; text that is not JSON is
// left for the parser to refuse.
void refuseDeepNesting(std::string_view text);

} // namespace pv::json
