/*
 * Two ways to order texts: by the bytes of their composed forms, and by ICU collation for a
 * locale. The pairwise comparison and the sort key take their collator from the same per-thread
 * cache, so both work with the same strength and digit settings. Where ICU gives no collator or
 * reports an error, both turn to the composed text instead.
 */
#include "common/text_order.hpp"

#include "common/text.hpp"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pv {

// UTF-8 byte order is scalar order, so the composed texts compare as bytes.
bool textOrderLess(std::string_view a, std::string_view b) {
    if (a == b) return false;
    const std::string ca = text::composed(a), cb = text::composed(b);
    if (ca != cb) return ca < cb;
    // Reached by distinct texts with one composed form: "é" stored as C3 A9 and as 65 CC 81 both
    // compose to C3 A9, so the stored bytes decide and the decomposed one comes first.
    return a < b;
}

std::string currentCollationLocale() {
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string id(value);
        // "sv_SE.UTF-8" becomes "sv_SE", and "C.UTF-8" becomes "C", which the next test catches.
        if (const auto cut = id.find_first_of(".@"); cut != std::string::npos) id.resize(cut);
        // Ends the search instead of trying the next variable: LC_ALL=C gives the root order even
        // when LANG names a language.
        if (id.empty() || id == "C" || id == "POSIX") break;
        return id;
    }
    return "root";
}

namespace {

using CollatorPointer = std::unique_ptr<UCollator, decltype(&ucol_close)>;

// A collator is costly to open and not safe to share between threads while it compares, so each thread
// keeps its own, one per locale it has been asked for.
const UCollator* collatorFor(std::string_view locale) {
    struct Entry {
        std::string locale;
        CollatorPointer collator;
    };
    // Growing the vector moves the entries but not the collators they point to, so pointers
    // returned earlier stay valid for the life of the thread.
    thread_local std::vector<Entry> cache;
    for (const auto& entry : cache)
        if (entry.locale == locale) return entry.collator.get();
    const std::string id(locale);
    UErrorCode status = U_ZERO_ERROR;
    CollatorPointer opened(ucol_open(id.c_str(), &status), ucol_close);
    if (U_FAILURE(status) || !opened) {
        // ICU functions return at once when handed a failed status, so it is cleared before the
        // second attempt.
        status = U_ZERO_ERROR;
        opened.reset(ucol_open("", &status));
        if (U_FAILURE(status)) opened.reset();
    }
    if (opened) {
        status = U_ZERO_ERROR;
        // Secondary strength compares letters and accents but leaves out case, which is a tertiary
        // difference.
        ucol_setStrength(opened.get(), UCOL_SECONDARY);
        ucol_setAttribute(opened.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
    // A null collator is stored too, so a locale that failed to open is not tried again on this
    // thread.
    cache.push_back({id, std::move(opened)});
    return cache.back().collator.get();
}

} // namespace

bool localizedStandardLess(std::string_view a, std::string_view b, std::string_view locale) {
    const UCollator* collator = collatorFor(locale);
    if (collator == nullptr) return textOrderLess(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return textOrderLess(a, b);
    return result == UCOL_LESS;
}

bool localizedStandardLess(std::string_view a, std::string_view b) {
    return localizedStandardLess(a, b, currentCollationLocale());
}

std::string localizedStandardKey(std::string_view text, std::string_view locale) {
    const UCollator* collator = collatorFor(locale);
    if (collator == nullptr) return text::composed(text);
    // Built from the UTF-8 text through a character iterator, part by part, so no UTF-16 copy is made.
    UCharIterator iterator;
    uiter_setUTF8(&iterator, text.data(), static_cast<int32_t>(text.size()));
    // ICU keeps its place in the key here: it must start as zeros and pass from call to call
    // untouched.
    uint32_t state[2] = {0, 0};
    std::string key;
    char part[256];
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written = ucol_nextSortKeyPart(collator, &iterator, state, reinterpret_cast<uint8_t*>(part),
                                                     static_cast<int32_t>(sizeof part), &status);
        if (U_FAILURE(status)) return text::composed(text);
        key.append(part, static_cast<std::size_t>(written));
        // A part that is not full ends the key: 600 bytes arrive as 256, 256 and 88. A key of
        // exactly 512 bytes takes a third call that writes nothing.
        if (written < static_cast<int32_t>(sizeof part)) break;
    }
    return key;
}

} // namespace pv
