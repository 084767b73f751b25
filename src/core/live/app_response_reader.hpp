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

// What the accessibility service said when asked whether this program may ask other applications.
struct AccessibilityTrust {
    // `off` is an answer (the desktop's accessibility support is off); `unavailable` is the lack of one (the
    // service did not answer, or could not be reached safely).
    enum class State { trusted, off, unavailable };
    State state = State::unavailable;
    // Why the service is unavailable, or what limits it while trusted; empty when there is nothing to say.
    // Worded to follow "The desktop's accessibility service ".
    std::string reason{};

    bool trusted() const { return state == State::trusted; }
    bool operator==(const AccessibilityTrust&) const = default;
};

// The accessibility service the probe asks: on Linux the desktop's AT-SPI bus (AtspiAccessibility); the
// interface lets every road of the reader run against a fake.
class AccessibilityProbe {
public:
    // Result codes of the accessibility calls.
    static constexpr int success = 0;
    static constexpr int apiDisabled = -25211;
    static constexpr int cannotComplete = -25204;
    // The service itself, not the application, left the question unanswered.
    static constexpr int serviceSilent = -25299;

    virtual ~AccessibilityProbe() = default;
    // Whether this program may ask other applications accessibility questions now. Waits on the desktop's
    // services for a bounded time: never call it on the GUI thread.
    virtual AccessibilityTrust trust() = 0;
    // Limits how long one request to the application `pid` may wait; returns a result code.
    virtual int setMessagingTimeout(std::int32_t pid, double seconds) = 0;
    // Asks the application `pid` for its role attribute; returns a result code. The answer is not used.
    virtual int copyRole(std::int32_t pid) = 0;
    // Whether the platform has a prompt through which the user can grant this program trust.
    virtual bool canPromptForTrust() { return false; }
    // Shows that prompt when this program is not yet trusted. The answer is not awaited: trust() reads it
    // later.
    virtual void promptForTrust() {}
};

// Asks the application the user last worked in one tiny accessibility question and times the answer, at
// most once per 5 s of system uptime however often it is called. Thread-safe: attempts never overlap, and
// the cadence is updated together with the decision to probe. An enabled attempt blocks for the trust
// question's deadline and about the 250 ms request timeout at most: never on the main thread. A disabled one
// only books the cadence and never waits, not even for an attempt in progress.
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
    std::optional<AccessibilityTrust> lastTrust() const;
    // Asks the service again and remembers the answer. Waits on the desktop's services for the trust
    // question's deadline at most, or for a probe in progress: call it off the GUI thread.
    AccessibilityTrust refreshTrust();
    // The platform's trust prompt, when it has one (the probe settings offer it).
    bool canPromptForTrust();
    void promptForTrust();

private:
    AppResponseProbe::Status probe(const AppProbeTarget& target, std::optional<double>& milliseconds,
                                   bool& serviceSilent);

    AccessibilityTrust askTrust();

    Sources sources_;
    // Held for a whole attempt, so attempts never overlap.
    std::mutex probing_;
    // Held only to read or book the cadence and the last trust answer.
    mutable std::mutex state_;
    std::optional<AccessibilityTrust> lastTrust_;
    AppProbeCadence cadence_;
};

} // namespace pv
