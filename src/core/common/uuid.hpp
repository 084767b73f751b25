#pragma once

#include <string>

namespace pv {

// A fresh random (version 4, RFC 4122 variant) UUID in canonical upper-case form, 8-4-4-4-12 hexadecimal
// digits.
std::string randomUUID();

} // namespace pv
