#pragma once

// A clock over a test's own variables, read at each call, so the test moves time with plain assignments and
// may move one reading without the others. A reading without a variable is the system's. The variables must
// outlive the clock, and are read on whatever thread asks.

#include "common/clock.hpp"

namespace pv::test {

class VariableClock final : public Clock {
public:
    explicit VariableClock(const Date* date, const double* uptime = nullptr) : date_(date), uptime_(uptime) {}

    Date now() const override { return date_ ? *date_ : Clock::system()->now(); }
    double uptime() const override { return uptime_ ? *uptime_ : Clock::system()->uptime(); }
    double sinceBoot() const override { return Clock::system()->sinceBoot(); }

private:
    const Date* date_;
    const double* uptime_;
};

} // namespace pv::test
