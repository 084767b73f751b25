#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// Standard text order: Unicode scalar order of the canonically composed (NFC) texts, so a letter written
// with a combining accent sorts where its precomposed form does. Texts that compose to the same scalars
// fall back to their stored bytes, which keeps the order total for distinct texts.
bool textOrderLess(std::string_view a, std::string_view b);

// The order a file manager lists names in, for the user's language: case ignored, accents kept distinct,
// runs of digits compared by their value ("App 2" before "App 10"). Texts that compare equal are not less
// than each other, so a stable sort keeps their order. The language is the first of LC_ALL, LC_COLLATE and
// LANG that is set (read on every call); "C", "POSIX" or nothing give the root order.
bool localizedStandardLess(std::string_view a, std::string_view b);
// The same for an explicit ICU locale id ("en_US", "sv_SE").
bool localizedStandardLess(std::string_view a, std::string_view b, std::string_view locale);

// The ICU locale id whose collation localizedStandardLess uses now.
std::string currentCollationLocale();

// A byte string whose plain order is localizedStandardLess's for `locale`: equal keys for texts that compare
// equal. Sorting many names compares their keys instead of collating every pair.
std::string localizedStandardKey(std::string_view text, std::string_view locale);

// Sorts `items` stably by the name `nameOf` gives, in the localized standard order of `locale`.
template <class T, class NameOf>
void localizedStandardSort(std::vector<T>& items, NameOf nameOf, std::string_view locale = currentCollationLocale()) {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const T& item : items)
        keys.push_back(localizedStandardKey(nameOf(item), locale));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

} // namespace pv
