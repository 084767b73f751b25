#pragma once

#include "common/clock.hpp"
#include "common/date.hpp"
#include "knowledge/code_signature_service.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

// What the code signature of an application bundle on disk says: whether it is valid, who signed it,
// whether it declares the sandbox and which privacy or network entitlements. Nothing about running code.
struct InstalledAppCodeEvidence {
    enum class Status { valid, unavailable };

    // The entitlements looked at and their labels, in lookup order; only the Boolean true counts.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> entitlementLabels{{
        {"com.apple.security.device.camera", "Camera entitlement"},
        {"com.apple.security.device.audio-input", "Microphone entitlement"},
        {"com.apple.security.personal-information.location", "Location entitlement"},
        {"com.apple.security.personal-information.addressbook", "Contacts entitlement"},
        {"com.apple.security.automation.apple-events", "Automation entitlement"},
        {"com.apple.security.network.client", "Outbound network entitlement"},
        {"com.apple.security.network.server", "Incoming network entitlement"},
    }};
    static constexpr std::string_view sandboxEntitlement = "com.apple.security.app-sandbox";

    Status status = Status::unavailable;
    std::optional<std::string> team;
    std::optional<std::string> identifier;
    std::optional<bool> sandboxed;                 // the sandbox entitlement when it is a Boolean
    std::vector<std::string> declaredCapabilities; // labels, plain text order
    Date checkedAt;

    // The evidence for the bundle at `path` (absolute, no ".." component, ending in ".app"; otherwise the
    // service is not asked). Every failure gives the unavailable evidence dated when the inspection began.
    static InstalledAppCodeEvidence inspect(std::string_view path, CodeSignatureService& service,
                                            const Clock& clock);
    // The same with this system's service and clock. Linux has no code signatures: always unavailable.
    static InstalledAppCodeEvidence inspect(std::string_view path);

    friend bool operator==(const InstalledAppCodeEvidence&, const InstalledAppCodeEvidence&) = default;
};

// Runs inspections one at a time, off the caller's thread of choice: a signature check reads the whole
// bundle and can take long. Thread-safe.
class InstalledAppCodeEvidenceReader {
public:
    InstalledAppCodeEvidenceReader();
    InstalledAppCodeEvidenceReader(CodeSignatureService& service, std::shared_ptr<const Clock> clock);

    InstalledAppCodeEvidence inspect(std::string_view path);

private:
    CodeSignatureService& service_;
    std::shared_ptr<const Clock> clock_;
    std::mutex mutex_;
};

} // namespace pv
