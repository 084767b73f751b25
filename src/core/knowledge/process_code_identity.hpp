#pragma once

#include "common/date.hpp"
#include "common/json.hpp"
#include "knowledge/code_signature_service.hpp"
#include "process/live_process.hpp"

#include <array>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

// Which anchor the running code of one process satisfies, validated against the live process.
struct ProcessCodeIdentity {
    enum class Status { apple, developer, unattributed, unavailable };

    Status status = Status::unavailable;
    std::optional<std::string> team;       // team identifier from the signing information
    std::optional<std::string> identifier; // code signing identifier from the signing information
    Date date;                             // when the validation finished
    double seconds = 0;                    // duration of the validation, on a monotonic clock

    // "Apple code identity validated", ...
    static std::string_view title(Status status);
    // Exactly "apple", "developer", "unattributed" or "unavailable".
    static std::optional<Status> statusFromRaw(std::string_view raw);

    // Validates the process's running code with the platform's service. Any failure, a process whose pid
    // no longer belongs to the same instance before or after the check, or a stop request yields
    // `unavailable`. Possibly slow; any thread.
    static ProcessCodeIdentity inspect(const LiveProcess& process, std::stop_token stop = {});
    static ProcessCodeIdentity inspect(const LiveProcess& process, CodeSignatureService& service,
                                       std::stop_token stop = {});

    friend bool operator==(const ProcessCodeIdentity&, const ProcessCodeIdentity&) = default;
};

template <> struct JsonEnumTable<ProcessCodeIdentity::Status> {
    using S = ProcessCodeIdentity::Status;
    static constexpr std::array<std::pair<S, std::string_view>, 4> entries = {{
        {S::apple, "apple"},
        {S::developer, "developer"},
        {S::unattributed, "unattributed"},
        {S::unavailable, "unavailable"},
    }};
};

// The one place through which code validations run, one at a time, so the program never validates two
// processes at once and no caller's thread waits on another's validation. No cache: every request
// validates afresh.
class ProcessCodeIdentityReader {
public:
    // The program's single reader, over the platform's service; created on first use.
    static ProcessCodeIdentityReader& shared();

    explicit ProcessCodeIdentityReader(CodeSignatureService& service) : service_(service) {}
    ProcessCodeIdentityReader(const ProcessCodeIdentityReader&) = delete;
    ProcessCodeIdentityReader& operator=(const ProcessCodeIdentityReader&) = delete;

    ProcessCodeIdentity inspect(const LiveProcess& process, std::stop_token stop = {});

private:
    CodeSignatureService& service_;
    std::mutex mutex_;
};

} // namespace pv
