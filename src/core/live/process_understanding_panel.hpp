#pragma once

// What the inspector's "What is this?" panel says about one process, and the state of its two on-demand
// checks. The explanation separates what a name or path match suggests from what was verified; every check
// result carries what it does not establish. The panel's state belongs to one process instance: a result
// asked for by an earlier instance is never shown for another.

#include "knowledge/process_code_identity.hpp"
#include "knowledge/startup_policy.hpp"
#include "process/live_process.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

struct ProcessUnderstandingPanel {
    static constexpr std::string_view catalogNote =
        ". Name and system-location match; validate code identity separately.";
    static constexpr std::string_view pathSourceNote = "Source: executable path and name \u00b7 not verified ownership";
    static constexpr std::string_view unitSourceNote =
        "Source: systemd app unit and desktop entry \u00b7 not verified ownership";
    static constexpr std::string_view flatpakSourceNote =
        "Source: Flatpak instance record and desktop entry \u00b7 not verified ownership";
    static constexpr std::string_view ancestorPrefix = "Observed ancestor app: ";
    static constexpr std::string_view ancestorNote =
        " \u00b7 ancestry suggests launch context, not verified ownership or a restart policy.";
    static constexpr std::string_view codeIdentity = "Code identity";
    static constexpr std::string_view teamPrefix = "Team: ";
    static constexpr std::string_view unavailableNote =
        "Unavailable evidence does not establish that the code is invalid.";
    static constexpr std::string_view validNote = "Valid code is not proof of safety or necessity.";
    static constexpr std::string_view validationDetails = "Validation details";
    static constexpr std::string_view validationDetailsNote =
        " ms. Linux offers no code-signature service, so no signature was checked. App association remains "
        "path-based.";
    static constexpr std::string_view unitValidationDetailsNote =
        " ms. Linux offers no code-signature service, so no signature was checked. App association comes from "
        "the process's systemd app unit.";
    static constexpr std::string_view flatpakValidationDetailsNote =
        " ms. Linux offers no code-signature service, so no signature was checked. App association comes from "
        "the process's Flatpak instance record.";
    static constexpr std::string_view validatingTitle = "Validating\u2026";
    static constexpr std::string_view validateTitle = "Validate running code";
    static constexpr std::string_view startupTitle = "Startup";
    static constexpr std::string_view configuredAndRunning = "Configured and observed running now";
    static constexpr std::string_view runningWithoutPolicy = "Observed running now \u00b7 no exact startup policy match";
    static constexpr std::string_view noPolicyNote =
        "No exact executable match found in the checked launch configurations. This does not mean automatic "
        "startup is disabled.";
    static constexpr std::string_view coverageTitle = "Coverage and limitations";
    static constexpr std::string_view coverageNote =
        ". The selected identity was present in the latest PulseVorix sample. Autostart entries and systemd units "
        "are read as App access reads them, with the user units packages install. A file matches when the process "
        "runs in its systemd unit (or in the unit systemd made from an autostart entry), when it starts this "
        "executable, or when it starts the script this interpreter runs; each match says which. "
        "Configured-and-observed does not prove the file launched this process or that a later matching process "
        "is an automatic restart. ";
    // The scan's limits, each filled in from the reader that keeps it.
    static constexpr std::string_view limitsNote =
        "Limited to {} files and {} directory entries; links to autostart entries, links that leave the unit "
        "folders, systemd units over {} KiB and autostart entries over {} KiB are skipped. A unit's alias is read "
        "as the unit it names; a masked unit is counted, never read. ";
    static constexpr std::string_view foldersNote = "Folders read: ";
    static constexpr std::string_view matchSingular = "match";
    static constexpr std::string_view matchPlural = "matches";
    static constexpr std::string_view checkedFile = "file";
    static constexpr std::string_view checkedFiles = "files";
    static constexpr std::string_view unavailableEntry = "unavailable file or directory";
    static constexpr std::string_view unavailableEntries = "unavailable files or directories";
    static constexpr std::string_view maskedUnit = "masked unit";
    static constexpr std::string_view maskedUnits = "masked units";
    static constexpr std::string_view inspectingTitle = "Inspecting\u2026";
    static constexpr std::string_view inspectTitle = "Inspect startup metadata";
    static constexpr std::string_view recheckTitle = "Recheck metadata";
    // Linux keeps login items as autostart entries, which the button shows in the file manager.
    static constexpr std::string_view reviewLoginItems = "Review startup applications";
    static constexpr std::string_view reviewLoginItemsHelp =
        "Opens the autostart folder; does not change startup items";

    // The first group of the panel: a catalogue entry's category, role and source line, or the
    // explanation with its source note: the app unit or Flatpak instance that named the application, else
    // the executable's path and name.
    struct Explanation {
        bool catalogued = false;
        std::string category; // catalogued only
        std::string role;     // catalogued only
        std::string text;     // the source line of a catalogue entry, else the explanation
        std::string note;     // the path-source note, uncatalogued only
        friend bool operator==(const Explanation&, const Explanation&) = default;
    };
    static Explanation explanation(const LiveProcess& process);

    // The application an ancestor belongs to, only for a process without an application of its own.
    struct Ancestor {
        std::string app;  // "Observed ancestor app: Mail"
        std::string note; // "PID 12 · ancestry suggests ..."
        friend bool operator==(const Ancestor&, const Ancestor&) = default;
    };
    static std::optional<Ancestor> ancestor(const LiveProcess& process, const LiveProcess* ancestor);

    struct Validation {
        std::string title;
        std::optional<std::string> team;       // "Team: ABCDE12345"
        std::optional<std::string> identifier; // the code identifier
        std::string note;
        std::string details; // "Checked 10:42:13 AM · 12 ms. Local running-code check; ..."
        friend bool operator==(const Validation&, const Validation&) = default;
    };
    // `appSource` says what named the process's application, which the details name as its association.
    static Validation validation(const ProcessCodeIdentity& identity,
                                 std::optional<LiveProcess::AppSource> appSource = std::nullopt);

    struct Startup {
        std::string headline;
        std::string policiesTitle; // "Matching launch files · 1 match"
        std::vector<StartupPolicy> policies;
        std::string noPolicy; // only without policies
        std::string checked;  // "Checked 3 files · 1 unavailable file or directory · 4 ms"
        std::string coverage; // "Checked 10:42:13 AM. The selected identity ..."
        friend bool operator==(const Startup&, const Startup&) = default;
    };
    static Startup startup(const ProcessMetadata& metadata);

    static std::string_view validationButton(bool validating);
    static std::string_view startupButton(bool inspecting, bool hasResult);
    // Milliseconds of a check's duration, truncated; 0 for a duration that is not a finite count.
    static std::int64_t milliseconds(double seconds);
};

// The panel's state for one process instance. A validation is identified by its request number: only the
// newest request's result is taken; a start-up scan is never cancelled, and its result replaces the shown
// one only when it completes.
class ProcessUnderstandingState {
public:
    const std::optional<ProcessMetadata>& metadata() const { return metadata_; }
    bool inspecting() const { return inspecting_; }
    const std::optional<ProcessCodeIdentity>& identity() const { return identity_; }
    bool validating() const { return validating_; }
    // 0 until the first validation is asked for.
    std::uint64_t validationRequest() const { return validationRequest_; }

    // A new validation request: validating until its result comes; returns its number.
    std::uint64_t requestValidation();
    // Takes the result of request `request` when it is the newest; false (nothing changes) otherwise.
    bool finishValidation(std::uint64_t request, ProcessCodeIdentity identity);
    void beginInspection();
    void finishInspection(ProcessMetadata metadata);

private:
    std::optional<ProcessMetadata> metadata_;
    bool inspecting_ = false;
    std::optional<ProcessCodeIdentity> identity_;
    bool validating_ = false;
    std::uint64_t validationRequest_ = 0;
};

} // namespace pv
