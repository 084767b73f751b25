#pragma once

// What every imported profile must keep, whatever file it came from.

#include "exchange/profile_importer.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pv::fuzz {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

// Runs one import; a ProfileImportError is a clean refusal, anything else escaping aborts the run.
template <class Import> void check(Import import) {
    ImportedProfile profile;
    try {
        profile = import();
    } catch (const ProfileImportError&) {
        return;
    }
    if (profile.threads.empty() || profile.threads.size() > 128) broken("thread count");
    if (profile.unit.empty() || profile.limitation != ImportedProfile::limitationText)
        broken("profile texts");
    for (const ImportedThread& thread : profile.threads) {
        for (const StackObservation& stack : thread.stacks) {
            if (!(stack.weight() > 0) || !std::isfinite(stack.weight())) broken("stack weight");
            if (stack.frameCount() > 512 || stack.frames().size() != stack.frameCount())
                broken("stack depth");
        }
        if (!(thread.totalWeight() >= 0) || !std::isfinite(thread.totalWeight())) broken("total weight");
        if (thread.interpretation().empty()) broken("interpretation");
    }
}

} // namespace pv::fuzz
