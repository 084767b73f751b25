#pragma once

#include "process/live_process.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pv::test {

// A sampled process with only the fields these tests look at; everything else neutral.
struct ProcessSpec {
    std::int32_t pid = 100;
    std::uint64_t started = 1'700'000'000'000'000; // microseconds since 1970
    std::uint32_t uid = 501;
    std::string executable = "/usr/bin/tool";
    std::string name = "tool";
    std::uint64_t memory = 0;
    std::int32_t parent = 1;

    LiveProcess build() const {
        return LiveProcess(ProcessIdentity{pid, started}, parent, uid, name, executable, "", std::nullopt,
                           memory, false, false, {}, false, std::nullopt, std::nullopt, std::nullopt);
    }
};

} // namespace pv::test
