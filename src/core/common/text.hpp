#pragma once

// Unicode text helpers over UTF-8: user-perceived characters (grapheme clusters) and case folding, by ICU.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pv::text {

// Number of user-perceived characters.
std::size_t graphemeCount(std::string_view utf8);

// The text split into user-perceived characters, in order.
std::vector<std::string_view> graphemes(std::string_view utf8);

// The first `count` user-perceived characters (the whole text when it is shorter).
std::string_view prefixGraphemes(std::string_view utf8, std::size_t count);

// Full Unicode case folding, for comparisons that ignore case.
std::string foldCase(std::string_view utf8);

// The canonically composed form (NFC); text that is already composed comes back unchanged. Comparing two
// composed texts byte by byte orders them by Unicode scalar values.
std::string composed(std::string_view utf8);
// Every byte is below 0x80: the text is composed, and its case mappings are the plain ASCII ones.
bool isAscii(std::string_view utf8);

// The form in which a search needle and a searched text are compared: composed, fully case-folded, and
// composed again (folding can leave a sequence that composes). Case is ignored; accents stay distinct, since
// a composed letter with an accent is a different scalar from the bare letter, and a decomposed accent in
// either text matches its composed form.
std::string searchFolded(std::string_view utf8);

// Lower-cased with the Unicode default (locale-independent) mapping; ASCII text takes a fast path.
std::string lowercased(std::string_view utf8);

// Upper-cased with the Unicode default full mapping ("ß" becomes "SS"); locale-independent.
std::string uppercased(std::string_view utf8);

// True when every user-perceived character is numeric, that is its first scalar has a Unicode numeric type
// (decimal digits, other digits, numeric letters and fractions). True for the empty text.
bool isAllNumeric(std::string_view utf8);

// True when both texts are equal ignoring case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// True when `haystack` contains `needle`, ignoring case. An empty needle is contained in every text.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Invalid UTF-8 sequences replaced with U+FFFD, so the text can be stored and shown.
std::string validUtf8(std::string_view bytes);

// Text from outside the program (process names, file names, desktop entries, peers' messages) in the form
// it may be shown in: invalid UTF-8 sequences, control characters (C0, DEL and C1, the zero byte included),
// line and paragraph separators and the explicit direction controls (embeddings, overrides, isolates and
// their terminators) each replaced with U+FFFD. Such a text then stays on one line, sends no terminal
// escape, and cannot reverse or reorder what is shown beside it. Everything else, right-to-left letters and
// the plain direction marks included, is kept as it stands; a clean text comes back unchanged.
std::string shownText(std::string_view bytes);

// A shown text set apart for bidirectional layout: wrapped in FIRST STRONG ISOLATE ... POP DIRECTIONAL
// ISOLATE (after shownText's cleaning) when it holds anything beyond ASCII, so a right-to-left name takes
// its own direction without moving the digits or words beside it. An ASCII text, which holds no
// right-to-left letter, comes back cleaned but not wrapped (a clean one unchanged).
std::string isolated(std::string_view utf8);

// Leading and trailing white space and line breaks removed, Unicode's as well as ASCII's.
std::string_view trimmed(std::string_view utf8);

} // namespace pv::text
