#include "common/localized_order.hpp"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <cstdlib>
#include <memory>

namespace pv {
namespace {

using CollatorPtr = std::unique_ptr<UCollator, void (*)(UCollator*)>;

// Opening a collator loads the locale's tailoring, far more work than one comparison: each thread keeps the
// few it uses. Null when ICU cannot open one (never expected on a working system).
UCollator* collator(std::string_view locale) {
    struct Entry {
        std::string locale;
        CollatorPtr collator;
    };
    thread_local std::vector<Entry> cache;
    for (const Entry& entry : cache)
        if (entry.locale == locale) return entry.collator.get();
    UErrorCode status = U_ZERO_ERROR;
    const std::string id(locale);
    CollatorPtr opened(ucol_open(id.c_str(), &status), ucol_close);
    if (U_FAILURE(status) || !opened) return nullptr;
    // Secondary strength: case is ignored, accents are not; digit runs compare by their value.
    ucol_setStrength(opened.get(), UCOL_SECONDARY);
    ucol_setAttribute(opened.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(opened.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    if (U_FAILURE(status)) return nullptr;
    if (cache.size() >= 8) cache.clear();
    cache.push_back({id, std::move(opened)});
    return cache.back().collator.get();
}

} // namespace

std::string environmentLocale(const char* categoryVariable) {
    for (const char* name : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string id(value);
        if (const auto cut = id.find_first_of(".@"); cut != std::string::npos) id.resize(cut);
        if (id.empty() || id == "C" || id == "POSIX") break;
        return id;
    }
    return {};
}

std::string currentCollationLocale() {
    return environmentLocale("LC_COLLATE");
}

bool localizedStandardLess(std::string_view a, std::string_view b, std::string_view locale) {
    UCollator* c = collator(locale);
    if (c == nullptr) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                     static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return a < b;
    return result == UCOL_LESS;
}

std::string localizedStandardKey(std::string_view text, std::string_view locale) {
    UCollator* c = collator(locale);
    if (c == nullptr) return std::string(text);
    // The key is built from UTF-8 through a character iterator, in parts, so no UTF-16 copy is needed.
    UCharIterator iterator;
    uiter_setUTF8(&iterator, text.data(), static_cast<int32_t>(text.size()));
    uint32_t state[2] = {0, 0};
    std::string key;
    char part[256];
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written = ucol_nextSortKeyPart(c, &iterator, state, reinterpret_cast<uint8_t*>(part),
                                                     static_cast<int32_t>(sizeof part), &status);
        if (U_FAILURE(status)) return std::string(text);
        key.append(part, static_cast<std::size_t>(written));
        if (written < static_cast<int32_t>(sizeof part)) break;
    }
    return key;
}

} // namespace pv
