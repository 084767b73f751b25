// Texts with locale-dependent numbers are checked in US English and dates in UTC; the few tests about other
// locales pass their locale explicitly. Set before any test runs, whatever the machine's own locale and zone
// are (ICU settles its time zone once per process).

#include <cstdlib>
#include <ctime>

namespace {

struct UsEnglishNumbers {
    UsEnglishNumbers() {
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
} const usEnglishNumbers;

} // namespace
