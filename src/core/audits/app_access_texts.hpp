#pragma once

// The texts of the app access scan and its records, each in one place.

#include <string_view>

namespace pv::app_access_texts {

// What kind of launch item a folder holds: the user's own autostart entries and systemd user units, the
// ones every user gets, and the machine's system services.
inline constexpr std::string_view contextUserAutostart = "Your autostart entry";
inline constexpr std::string_view contextUserUnit = "Your systemd user unit";
inline constexpr std::string_view contextAllUserAutostart = "All-user autostart entry";
inline constexpr std::string_view contextAllUserUnit = "All-user systemd user unit";
inline constexpr std::string_view contextSystemService = "System service";

// What a launch file says about when its program starts.
inline constexpr std::string_view launchDisabled = "Turned off in the file; does not start at login";
inline constexpr std::string_view launchAtLogin = "Starts at login";
inline constexpr std::string_view launchAtBoot = "Starts at boot";
inline constexpr std::string_view launchUnknown = "Not enabled at login or boot; may start on demand or with another unit";
inline constexpr std::string_view launchTimer = "Starts on a timer";

// What a launch file says about restarting its program.
inline constexpr std::string_view keepAliveAlways = "Restarts when it exits";
inline constexpr std::string_view keepAliveConditional = "Restarts on some exits; conditions are not evaluated";
inline constexpr std::string_view keepAliveNone = "Does not restart when it exits";

// The cues an application's row carries.
inline constexpr std::string_view cueStartupFile = "Startup file";
inline constexpr std::string_view cueMayRequestPrefix = "May request: ";

// The cue under an application's name in the list, by its review rank.
inline constexpr std::string_view listCueNone = "No launch-file match · grants unverified";
inline constexpr std::string_view listCueNotes = "Settings notes saved · check dates in detail";
inline constexpr std::string_view listCueLaunchFile = "Launch file found · approval unknown";
inline constexpr std::string_view listCueLoginItem = "Startup Applications marked enabled · Settings note";
inline constexpr std::string_view listCueSensitive = "Sensitive access marked allowed · Settings notes";
inline constexpr std::string_view listCueBoth = "Review access + startup · Settings notes";

// The summary lines under the lists: each count with its noun in the singular and the plural, joined by
// the separator.
inline constexpr std::string_view summarySeparator = " · ";
inline constexpr std::string_view summaryApp = "top-level app";
inline constexpr std::string_view summaryApps = "top-level apps";
inline constexpr std::string_view summaryLaunchFile = "launch file checked";
inline constexpr std::string_view summaryLaunchFiles = "launch files checked";
inline constexpr std::string_view summaryUnavailableEntry = "unavailable entry";
inline constexpr std::string_view summaryUnavailable = "unavailable entries";
inline constexpr std::string_view summaryLimited = " · scan limit reached";
inline constexpr std::string_view summaryOverBudget = " not listed whole: over the 2,048-entry budget";
// The launch files by where they live; a folder count reads the same for one file as for many.
inline constexpr std::string_view summaryUserAgent = "in your folders";
inline constexpr std::string_view summaryUserAgents = "in your folders";
inline constexpr std::string_view summaryAllUserAgent = "in all-user folders";
inline constexpr std::string_view summaryAllUserAgents = "in all-user folders";
inline constexpr std::string_view summarySystemDaemon = "system service";
inline constexpr std::string_view summarySystemDaemons = "system services";
inline constexpr std::string_view summaryStartupNote = " · Startup Applications are your autostart entries";

// A saved note's status as a review row labels it.
inline constexpr std::string_view statusNotChecked = "Not checked";
inline constexpr std::string_view statusShownEnabled = "Shown enabled";
inline constexpr std::string_view statusShownAllowed = "Shown allowed";
inline constexpr std::string_view statusShownOff = "Shown off";
inline constexpr std::string_view statusNotListed = "Not listed";

// The running state of an application and of a launch file.
inline constexpr std::string_view runningUnknown = "Live process sample unavailable. Running state is unknown.";
inline constexpr std::string_view runningNone = "No process observed in the latest live sample.";
inline constexpr std::string_view runningProcess = "process";
inline constexpr std::string_view runningProcesses = "processes";
inline constexpr std::string_view runningCountSuffix = " observed in the latest live sample.";
inline constexpr std::string_view launchRunningUnknown = "Live process sample unavailable";
inline constexpr std::string_view launchRunning = "Exact executable observed running";
inline constexpr std::string_view launchNotRunning = "Exact executable not observed in latest sample";
inline constexpr std::string_view executableUnavailable = "Executable unavailable in launch file";

// What an application declares.
inline constexpr std::string_view declaresPrefix = "App declares possible requests for: ";
inline constexpr std::string_view declaresSuffix = ". These are not current grants.";
inline constexpr std::string_view declaresNone =
    "No Flatpak permissions declared. This does not prove the app lacks sensitive access.";

// The code evidence of an app: what the package manager's records say of its program or its Flatpak deploy.
inline constexpr std::string_view codeUnavailable = "Code identity unavailable. This does not establish that the app is unsafe.";
inline constexpr std::string_view codeValid =
    "On-disk program matches its package's installed checksum. This does not verify running code or safety.";
inline constexpr std::string_view codeValidFlatpak =
    "App deployed from a recorded Flatpak commit. This does not verify running code or safety.";
inline constexpr std::string_view codeTeamPrefix = "Package: ";
inline constexpr std::string_view codeCommitPrefix = "commit ";
inline constexpr std::string_view codeSandboxed = "Flatpak sandbox declared";
inline constexpr std::string_view codeNotSandboxed = "Flatpak sandbox not declared";
inline constexpr std::string_view codeEntitlementsPrefix = "Declared Flatpak permissions: ";
inline constexpr std::string_view codeEntitlementsSuffix = ". These are not grants the desktop recorded.";
inline constexpr std::string_view codeNoEntitlements = "No mapped capabilities found; absence does not rule out access.";
inline constexpr std::string_view codeCheckedPrefix = "Checked ";
// Why a reading is unavailable.
inline constexpr std::string_view codeNoEntry = "The app's desktop entry could not be read.";
inline constexpr std::string_view codeNoProgram = "The program its desktop entry starts was not found.";
inline constexpr std::string_view codeNotFromPackage = "Not installed from a package: no package record lists its program.";
inline constexpr std::string_view codeNoRecord = "No package record could be read for it.";
inline constexpr std::string_view codeDiffersPrefix = "Differs from the file its package installed: ";

// An app's decision as the desktop's permission store holds it, shown under a review row.
inline constexpr std::string_view storedPrefix = "Desktop permission store: ";
inline constexpr std::string_view storeUnavailable = "Desktop permission store could not be read: ";
inline constexpr std::string_view storeTooSlow = "no answer in time";
// What the session bus's own error names mean for the store, said before the name.
inline constexpr std::string_view storeNotRunning = "no permission store runs in this session";
inline constexpr std::string_view storeNoBus = "no session bus";
inline constexpr std::string_view storeRefused = "the session bus refused the question";
inline constexpr std::string_view storeNoSuchCall = "the store does not offer this question";
inline constexpr std::string_view storeReading = "Reading the desktop permission store…";

// A saved note's date line.
inline constexpr std::string_view noteCheckedPrefix = "You checked ";
inline constexpr std::string_view noteCheckedSuffix = " · recheck if settings changed";

} // namespace pv::app_access_texts
