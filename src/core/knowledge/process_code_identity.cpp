/*
 * Classifies a live process by the signing anchor its running code satisfies, as judged by a
 * code-signature service. An inspection compares the sampled process with the kernel's current
 * record, queries the service, then compares again, and discards every finding if either
 * comparison fails or a stop is requested. The reader runs these inspections under one mutex.
 */
#include "knowledge/process_code_identity.hpp"

#include "pv_process.h"

#include <chrono>
#include <cstring>

namespace pv {

namespace {

constexpr std::string_view appleRequirement = "anchor apple";
constexpr std::string_view genericRequirement = "anchor apple generic";

// The pid still belongs to the sampled instance: same start time, owner and executable. Checked before
// and after a validation, so a reused pid never lends its signature to another process.
bool matches(const LiveProcess& process) {
    PVProcessInfo info;
    if (pv_process(process.id().pid, &info) != 1) return false;
    // The path is bounded with strnlen because it may fill the buffer without a terminating zero.
    return info.startMicros == process.id().started && info.uid == process.uid() &&
           process.executable() == std::string_view(info.path, strnlen(info.path, sizeof info.path));
}

} // namespace

std::string_view ProcessCodeIdentity::title(Status status) {
    switch (status) {
    case Status::apple:
        return "Apple code identity validated";
    case Status::developer:
        return "Developer code identity validated";
    case Status::unattributed:
        return "Code valid; publisher not established";
    case Status::unavailable:
        break;
    }
    return "Code identity could not be validated";
}

std::optional<ProcessCodeIdentity::Status> ProcessCodeIdentity::statusFromRaw(std::string_view raw) {
    return enumFromText<Status>(raw);
}

ProcessCodeIdentity ProcessCodeIdentity::inspect(const LiveProcess& process, std::stop_token stop) {
    return inspect(process, CodeSignatureService::platform(), std::move(stop));
}

ProcessCodeIdentity ProcessCodeIdentity::inspect(const LiveProcess& process, CodeSignatureService& service,
                                                 std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    // A request cancelled beforehand, or while waiting for the reader's mutex, ends here without
    // touching the process or the service.
    if (stop.stop_requested()) return {Status::unavailable, std::nullopt, std::nullopt, Date::now(), 0};

    ProcessCodeIdentity result;
    bool unavailable = !matches(process) || stop.stop_requested();
    if (!unavailable) {
        // Released at the end of this block whatever the outcome.
        const auto code = service.guest(process.id().pid);
        if (!code || !code->isValid()) {
            unavailable = true;
        } else {
            const bool appleAnchored = code->satisfies(appleRequirement);
            // Code anchored to Apple itself also meets the generic anchor, so the second query is
            // skipped for it.
            const bool genericAnchored = appleAnchored || code->satisfies(genericRequirement);
            auto info = code->signingInformation();
            // An empty team counts as no team; otherwise it would pass the developer test below
            // without naming a publisher.
            if (info.team && info.team->empty()) info.team.reset();
            result.identifier = std::move(info.identifier);
            if (appleAnchored) {
                result.status = Status::apple;
                result.team = std::move(info.team);
            } else if (genericAnchored && info.team) {
                result.status = Status::developer;
                result.team = std::move(info.team);
            } else {
                // Reached with a generic anchor but no team, or with a team but no anchor. The
                // identifier is kept, while the team is left out because nothing vouches for it.
                result.status = Status::unattributed;
            }
        }
    }
    // The second match catches a pid that changed hands during validation; the signature read may
    // then belong to another process.
    if (unavailable || !matches(process) || stop.stop_requested()) {
        result.status = Status::unavailable;
        result.team.reset();
        result.identifier.reset();
    }
    result.date = Date::now();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

ProcessCodeIdentityReader& ProcessCodeIdentityReader::shared() {
    static ProcessCodeIdentityReader reader(CodeSignatureService::platform());
    return reader;
}

ProcessCodeIdentity ProcessCodeIdentityReader::inspect(const LiveProcess& process, std::stop_token stop) {
    const std::lock_guard lock(mutex_);
    return ProcessCodeIdentity::inspect(process, service_, std::move(stop));
}

} // namespace pv
