#pragma once

// What the agent benchmarks share: the scripted clock's start and a number of Claude sessions in terminals
// whose figures move from one pass to the next.

#include "common/date.hpp"
#include "live_fixtures.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace pv::bench {

inline const Date agentClockStart = Date::fromUnix(1'800'000'000);

// `count` Claude sessions in terminals, their processor figures moved by `generation`, and their memory too
// when `memoryMoves`.
inline std::vector<test::Proc> agentSessions(int count, int generation, bool memoryMoves) {
    std::vector<test::Proc> out;
    const int memoryGeneration = memoryMoves ? generation : 0;
    for (int i = 0; i < count; ++i)
        out.push_back({.pid = 1000 + i, .name = "claude", .executable = "/usr/local/bin/claude",
                       .directory = "/home/me/src/project-" + std::to_string(i), .cpu = (i + generation) % 9 * 1.25,
                       .memory = (64ULL + static_cast<std::uint64_t>((i * 37 + memoryGeneration) % 900)) << 20,
                       .terminal = true});
    return out;
}

} // namespace pv::bench
