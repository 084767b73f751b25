/*
 * Checks the order of names for a locale, where digit runs compare by value and case is ignored. A
 * direct comparison, a precomputed key and a stable sort are tried, and the first two must agree
 * on each pair. The last test changes environment variables to see which one sets the collation
 * locale.
 */
#include "common/text_order.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pv {
namespace {

constexpr std::string_view english = "en_US";

TEST(LocalizedOrder, ComparesDigitRunsByValueAndIgnoresCase) {
    struct Case {
        std::string_view a, b;
        bool less;
    };
    // In "item9" and "item010" the digits compare as 9 and 10, so the leading zero doesn't matter.
    for (const Case& c : std::vector<Case>{
             {"App 2", "App 10", true},
             {"App 10", "App 2", false},
             {"item9", "item010", true},
             {"beta", "Alpha", false},
             {"alpha", "Beta", true},
             {"Zed", "zed", false}, // equal ignoring case: neither comes first
             {"zed", "Zed", false},
             {"resume", "r\xC3\xA9sum\xC3\xA9", true}, // accents still count, after the letters
         }) {
        EXPECT_EQ(localizedStandardLess(c.a, c.b, english), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(localizedStandardKey(c.a, english) < localizedStandardKey(c.b, english), c.less) << c.a;
    }
}

TEST(LocalizedOrder, SortsStablySoEqualNamesKeepTheirOrder) {
    // The numbers are the original positions. "app 2" and "App 2" are equal, so 1 stays before 3;
    // "App 10", "b" and "Zulu" follow.
    std::vector<std::pair<std::string, int>> items{{"App 10", 0}, {"app 2", 1}, {"Zulu", 2}, {"App 2", 3}, {"b", 4}};
    localizedStandardSort(items, [](const auto& item) -> const std::string& { return item.first; }, english);
    std::vector<int> order;
    for (const auto& item : items)
        order.push_back(item.second);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 4, 2}));
}

TEST(LocalizedOrder, TakesTheLocaleFromTheEnvironment) {
    // Copies the value, since setenv may invalidate getenv's pointer, and keeps unset apart from
    // empty.
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto all = keep("LC_ALL"), collate = keep("LC_COLLATE"), lang = keep("LANG");
    ::unsetenv("LC_ALL");
    ::setenv("LC_COLLATE", "sv_SE.UTF-8", 1);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    // LC_COLLATE wins over LANG; below, LC_ALL wins over both.
    EXPECT_EQ(currentCollationLocale(), "sv_SE");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(currentCollationLocale(), "root");
    // The root order still sorts numbers by value.
    EXPECT_TRUE(localizedStandardLess("App 2", "App 10", currentCollationLocale()));
    // A variable that was unset is removed again, not left empty.
    for (auto [name, value] : {std::pair{"LC_ALL", all}, {"LC_COLLATE", collate}, {"LANG", lang}}) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
}

} // namespace
} // namespace pv
