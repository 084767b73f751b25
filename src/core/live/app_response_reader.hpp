#pragma once

#include "common/clock.hpp"
#include "common/date.hpp"
#include "knowledge/process_presence.hpp"
#include "process/process_identity.hpp"
#include "records/responsiveness_evidence.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The application the app-response probe asks, chosen by the live model.
struct AppProbeTarget {
    ProcessIdentity identity{};
    std::string name{};
    std::optional<std::string> bundleID{};
    std::optional<std::string> version{};

    bool operator==(const AppProbeTarget&) const = default;
};

// The accessibility service the probe asks. Linux desktops offer no per-application accessibility trust that
// this program could hold, so the Linux implementation is never trusted and the probe always ends before
// touching the target; the interface lets every other road of the reader run against a fake.
class AccessibilityProbe {
public:
    // Result codes of the accessibility calls.
    static constexpr int success = 0;
    static constexpr int apiDisabled = -25211;
    static constexpr int cannotComplete = -25204;

    virtual ~AccessibilityProbe() = default;
    // Whether this program may ask other applications accessibility questions. Called from any thread.
    virtual bool trusted() = 0;
    // Limits how long one request to the application `pid` may wait; returns a result code.
    virtual int setMessagingTimeout(std::int32_t pid, double seconds) = 0;
    // Asks the application `pid` for its role attribute; returns a result code. The answer is not used.
    virtual int copyRole(std::int32_t pid) = 0;
    // Whether the platform has a prompt through which the user can grant this program trust.
    virtual bool canPromptForTrust() { return false; }
    // Shows that prompt when this program is not yet trusted. The answer is not awaited: trusted() reads it
    // later.
    virtual void promptForTrust() {}
};

// The Linux service: never trusted.
class LinuxAccessibility final : public AccessibilityProbe {
public:
    bool trusted() override { return false; }
    // No Linux desktop offers an Accessibility trust prompt.
    bool canPromptForTrust() override { return false; }
    int setMessagingTimeout(std::int32_t, double) override { return apiDisabled; }
    int copyRole(std::int32_t) override { return apiDisabled; }
};

// Asks the application the user last worked in one tiny accessibility question and times the answer, at
// most once per 5 s of system uptime however often it is called. Thread-safe: attempts never overlap, and
// the cadence is updated together with the decision to probe. Blocks for at most about the 250 ms request
// timeout; never call it on the main thread.
class AppResponseReader {
public:
    static constexpr double timeoutMilliseconds = 250;
    // The application name of a probe record without a target.
    static constexpr std::string_view lastUsedApp = "Last-used app";

    struct Sources {
        std::shared_ptr<AccessibilityProbe> accessibility;
        std::function<ProcessPresence(const ProcessIdentity&)> presence;
        // The cadence and the answer time on its uptime; the record dated on its wall date.
        std::shared_ptr<const Clock> clock;
    };
    // The Linux service, the live process table and the system clocks.
    static Sources systemSources();

    explicit AppResponseReader(Sources sources = systemSources());

    // Nothing when the cadence refuses an attempt now; otherwise one probe record. The attempt is booked
    // before anything else is tested, so a disabled or refused probe also uses up its 5 s.
    std::optional<AppResponseProbe> sample(const std::optional<AppProbeTarget>& target, bool enabled);

    // Whether the accessibility service trusts this program (the live model publishes it after each probe).
    // Never waits for a probe in progress.
    bool trusted();
    // The platform's trust prompt, when it has one (the probe settings offer it).
    bool canPromptForTrust();
    void promptForTrust();

private:
    AppResponseProbe::Status probe(const AppProbeTarget& target, std::optional<double>& milliseconds);

    Sources sources_;
    std::mutex mutex_;
    AppProbeCadence cadence_;
};

} // namespace pv
