#pragma once

// Pins LC_ALL for one test (byte and number texts follow the locale) and puts the previous value back.

#include <cstdlib>
#include <optional>
#include <string>

namespace pv::test {

class ScopedLocale {
public:
    explicit ScopedLocale(const char* locale = "C") {
        if (const char* all = std::getenv("LC_ALL")) saved_ = all;
        ::setenv("LC_ALL", locale, 1);
    }
    ~ScopedLocale() {
        if (saved_)
            ::setenv("LC_ALL", saved_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::optional<std::string> saved_;
};

} // namespace pv::test
