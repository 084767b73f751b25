#pragma once

// The order in which the desktop's file browser lists names: the collation of the user's locale, with case
// ignored and runs of digits compared by their value ("App 2" before "App 10"). Names that compare equal
// keep their given order when sorted.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// The ICU locale id the environment sets for a category: the first of LC_ALL, `categoryVariable` (LC_TIME,
// LC_COLLATE, ...) and LANG that is set, without its encoding and modifier; "" for "C", "POSIX" or nothing.
std::string environmentLocale(const char* categoryVariable);

// The ICU locale id whose collation applies (LC_COLLATE); "" is the root collation.
std::string currentCollationLocale();

// True when `a` sorts before `b` in the localized standard order of `locale`.
bool localizedStandardLess(std::string_view a, std::string_view b,
                           std::string_view locale = currentCollationLocale());

// A byte string whose plain order is the localized standard order of `locale`: equal keys for names that
// compare equal. Sorting many names compares their keys instead of collating every pair.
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
