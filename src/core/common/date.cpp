#include "common/date.hpp"

#include <chrono>
#include <cmath>
#include <ctime>

namespace pv {

Date Date::now() {
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnix(static_cast<double>(since) / 1e9);
}

std::string Date::iso8601() const {
    const double unix = std::floor(unixSeconds());
    const std::time_t t = std::isfinite(unix) ? static_cast<std::time_t>(unix) : 0;
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

} // namespace pv
