/*
 * Text operations on UTF-8 bytes: splitting into the characters a person sees, folding and
 * composing for comparison, checking validity, and preparing text for display. The grapheme
 * functions share one boundary walker, which drives a break iterator kept per thread. The case
 * functions go through ICU's UTF-16 string and back, all but upper-casing after trying an ASCII
 * shortcut. The validating, display and trimming functions decode code points in place, where a
 * negative value marks an invalid sequence.
 */
#include "common/text.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

namespace pv::text {
namespace {

// Creating a break iterator loads rule data; each thread keeps one and clones nothing afterwards.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failure is kept as null for the life of the thread: creation is not tried again, and
        // forEachBoundary uses its fallback each time.
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Calls `onBoundary(offset)` for every grapheme boundary after the start, in order, until it returns false.
template <class F> void forEachBoundary(std::string_view utf8, F onBoundary) {
    if (utf8.empty()) return;
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (it == nullptr || U_FAILURE(status)) {
        // Without ICU data every code point is its own character (an invalid byte is one on its own), so a
        // text is never cut inside a UTF-8 sequence; never expected on a working system.
        utext_close(ut);
        const auto length = static_cast<int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U8_NEXT(utf8.data(), i, length, c);
            if (!onBoundary(static_cast<std::size_t>(i))) return;
        }
        return;
    }
    // The iterator reads the caller's bytes through the UText, so boundaries are UTF-8 byte
    // offsets: "e" followed by a combining acute accent (3 bytes) gives the single boundary 3. The
    // callback must not walk another text, because that would move this same iterator.
    it->setText(ut, status);
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        if (!onBoundary(static_cast<std::size_t>(b))) break;
    // Leave the shared iterator pointing at nothing before the text goes away.
    UText* empty = utext_openUTF8(nullptr, "", 0, &status);
    // setText keeps its own shallow clone of the UText, not of the bytes, so both can be closed
    // here; the literal behind the empty one outlives the iterator.
    it->setText(empty, status);
    utext_close(ut);
    utext_close(empty);
}

// The lower-cased text when it is all ASCII (where every case mapping is the plain one), else nothing.
std::optional<std::string> asciiLowercased(std::string_view utf8) {
    if (!isAscii(utf8)) return std::nullopt;
    std::string out(utf8);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::size_t graphemeCount(std::string_view utf8) {
    std::size_t n = 0;
    forEachBoundary(utf8, [&](std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::vector<std::string_view> graphemes(std::string_view utf8) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    forEachBoundary(utf8, [&](std::size_t end) {
        // The pieces are views into the caller's bytes and are valid only as long as those are.
        out.push_back(utf8.substr(start, end - start));
        start = end;
        return true;
    });
    return out;
}

std::string_view prefixGraphemes(std::string_view utf8, std::size_t count) {
    // Needed because the counter below is raised before it is compared, so it would never equal 0
    // and the whole text would come back.
    if (count == 0) return utf8.substr(0, 0);
    // `cut` starts at the full length, so a text with fewer than `count` characters is returned
    // whole. For "abc" and 2, the walk stops at the second boundary, 2, giving "ab".
    std::size_t n = 0, cut = utf8.size();
    forEachBoundary(utf8, [&](std::size_t end) {
        if (++n == count) {
            cut = end;
            return false;
        }
        return true;
    });
    return utf8.substr(0, cut);
}

std::string foldCase(std::string_view utf8) {
    // The full folding of ASCII is plain lower-casing, and needs none of ICU's case data.
    if (auto ascii = asciiLowercased(utf8)) return std::move(*ascii);
    // The conversion turns invalid sequences into U+FFFD. Folding can change the length ("ß"
    // becomes "ss"), so offsets in the result do not fit the original.
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    s.foldCase(U_FOLD_CASE_DEFAULT);
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool isAscii(std::string_view utf8) {
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string composed(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return std::string(utf8);
    const icu::StringPiece piece(utf8.data(), static_cast<int32_t>(utf8.size()));
    if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(utf8);
    // The check above may have left a failure in `status`, and ICU functions do nothing when they
    // are handed one.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(utf8.size()));
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_SUCCESS(status) ? out : std::string(utf8);
}

std::string searchFolded(std::string_view utf8) {
    // ASCII is composed already, and its full folding is plain lower-casing.
    if (auto ascii = asciiLowercased(utf8)) return std::move(*ascii);
    // Composing first gives both spellings of an accented letter the same folding. Folding can
    // take a letter apart again (U+01F0 becomes "j" and a combining caron), so the result is
    // composed once more.
    return composed(foldCase(composed(utf8)));
}

std::string lowercased(std::string_view utf8) {
    if (auto ascii = asciiLowercased(utf8)) return std::move(*ascii);
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The root locale keeps the result independent of the user's language, such as Turkish with
    // its dotless i.
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string uppercased(std::string_view utf8) {
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Judges each grapheme by its first code point, so a digit with a combining mark still counts, as
// does "½". Empty text gives true.
bool isAllNumeric(std::string_view utf8) {
    for (const std::string_view character : graphemes(utf8)) {
        const auto* s = reinterpret_cast<const uint8_t*>(character.data());
        int32_t i = 0;
        UChar32 c;
        U8_NEXT(s, i, static_cast<int32_t>(character.size()), c);
        if (c < 0 || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) return false;
    }
    return true;
}

// Full folding makes "Straße" equal "STRASSE". Nothing is composed here, so the two spellings of
// an accented letter stay different.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return foldCase(a) == foldCase(b);
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    // find would place an empty needle at 0 anyway; returning here saves folding the haystack.
    if (needle.empty()) return true;
    return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int64_t>(bytes.size());
    int64_t i = 0;
    while (i < length) {
        // ASCII runs need no decoding.
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // A valid sequence is copied as its own bytes, not encoded anew. U8_NEXT moves `i` even
        // over an invalid one, so the loop ends.
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

namespace {

// What shownText replaces besides invalid sequences.
bool unshowable(UChar32 c) {
    // Control characters (tab and line feed included), the line and paragraph separators, and the
    // bidirectional embedding, override and isolate marks, which could reorder the text around
    // them.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

constexpr std::string_view replacement = "\xEF\xBF\xBD";

} // namespace

std::string shownText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || unshowable(c))
            out += replacement;
        else
            out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
    return out;
}

std::string isolated(std::string_view utf8) {
    if (isAscii(utf8)) return shownText(utf8);
    // The text is wrapped in a first-strong isolate and its closing mark, so its direction does
    // not affect its surroundings. shownText has to run before the marks are added: it replaces
    // any inside the text, which could end the isolate early, and would replace these two as well.
    return "\u2068" + shownText(utf8) + "\u2069";
}

std::string_view trimmed(std::string_view utf8) {
    // Unicode white space (the no-break and ideographic spaces, line and paragraph separators included),
    // as a person would read it; an invalid sequence is kept.
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        // Decoding moves a copy, so `start` advances only once the character is known to be white
        // space.
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(utf8.data(), next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        // Stepping back stops at `start`, so text that is all white space leaves the two equal and
        // gives an empty view. For "  a b " they end at 2 and 5, giving "a b".
        U8_PREV(utf8.data(), start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

} // namespace pv::text
