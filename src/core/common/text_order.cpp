#include "common/text_order.hpp"

#include "common/text.hpp"

#include <string>

namespace pv {

// UTF-8 byte order is scalar order, so the composed texts compare as bytes.
bool textOrderLess(std::string_view a, std::string_view b) {
    if (a == b) return false;
    const std::string ca = text::composed(a), cb = text::composed(b);
    if (ca != cb) return ca < cb;
    return a < b;
}

} // namespace pv
