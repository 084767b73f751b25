// Texts with locale-dependent numbers are checked in US English; the few tests about other locales pass
// their locale explicitly. Set before any test runs, whatever the machine's own locale is.

#include <cstdlib>

namespace {

struct UsEnglishNumbers {
    UsEnglishNumbers() { ::setenv("LC_ALL", "en_US.UTF-8", 1); }
} const usEnglishNumbers;

} // namespace
