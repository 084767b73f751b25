#pragma once

#include "common/clock.hpp"
#include "common/date.hpp"
#include "knowledge/process_presence.hpp"
#include "process/process_identity.hpp"
#include "records/responsiveness_evidence.hpp"

#include <atomic>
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

// The accessibility service the probe asks: on Linux the desktop's AT-SPI bus (AtspiAccessibility); the
// interface lets every road of the reader run against a fake.
class AccessibilityProbe {
public:
    // Result codes of the accessibility calls.
    static constexpr int success = 0;
    static constexpr int apiDisabled = -25211;
    static constexpr int cannotComplete = -25204;

    virtual ~AccessibilityProbe() = default;
    // Whether this program may ask other applications accessibility questions now. May wait briefly on the
    // desktop's services: never call it on the GUI thread.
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

// Asks the application the user last worked in one tiny accessibility question and times the answer, at
// most once per 5 s of system uptime however often it is called. Thread-safe: attempts never overlap, and
// the cadence is updated together with the decision to probe. Blocks for about the 250 ms request timeout
// at most, and the trust question for the desktop's bus timeout at most; never call it on the main thread.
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
    // The desktop's AT-SPI service, the live process table and the system clocks.
    static Sources systemSources();

    explicit AppResponseReader(Sources sources = systemSources());

    // Nothing when the cadence refuses an attempt now; otherwise one probe record. The attempt is booked
    // before anything else is tested, so a disabled or refused probe also uses up its 5 s.
    std::optional<AppResponseProbe> sample(const std::optional<AppProbeTarget>& target, bool enabled);

    // The accessibility service's last answer on trust (the live model publishes it after each pass); empty
    // before the service was first asked. Never waits.
    std::optional<bool> lastTrust() const;
    // Asks the service again and remembers the answer. May wait briefly on the desktop's services or for a
    // probe in progress: call it off the GUI thread.
    bool refreshTrust();
    // The platform's trust prompt, when it has one (the probe settings offer it).
    bool canPromptForTrust();
    void promptForTrust();

private:
    AppResponseProbe::Status probe(const AppProbeTarget& target, std::optional<double>& milliseconds);

    bool askTrust();

    Sources sources_;
    std::mutex mutex_;
    // 0 not asked yet, 1 not trusted, 2 trusted.
    std::atomic<int> lastTrust_{0};
    AppProbeCadence cadence_;
};

} // namespace pv
