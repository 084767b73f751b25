#pragma once

#include <string_view>

namespace pv {

// Writes every byte to the descriptor, resuming after interruptions and short writes. False (errno set)
// when a write fails; bytes written before the failure stay written.
bool writeAll(int fd, std::string_view bytes);

} // namespace pv
