/*
 * Orders UTF-8 texts by their composed (NFC) form, so different encodings of the same accented
 * letter sort together. Raw bytes break ties, so only identical texts are equivalent. If ICU
 * fails, the text is compared as it stands.
 */
#include "investigations/text_order.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <string>

namespace pv {
namespace {

// UTF-8 byte order is scalar order, so the composed texts compare as bytes.
std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return std::string(text);
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
    // Cleared because ICU functions return at once when handed a status that already holds a
    // failure.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_SUCCESS(status) ? out : std::string(text);
}

} // namespace

bool textOrderLess(std::string_view a, std::string_view b) {
    if (a == b) return false;
    const std::string ca = composed(a), cb = composed(b);
    if (ca != cb) return ca < cb;
    // Reached by "é" as C3 A9 and as 65 CC 81: both compose alike, and the second sorts first.
    return a < b;
}

} // namespace pv
