#pragma once

// The texts of the app access scan and its records, each in one place.

#include <array>
#include <string_view>
#include <utility>

namespace pv::app_access_texts {

// What kind of launch item a launchd folder holds.
inline constexpr std::string_view contextUserAgent = "User login agent";
inline constexpr std::string_view contextAllUserAgent = "All-user login agent";
inline constexpr std::string_view contextSystemDaemon = "System startup daemon";

// What a launch file says about when its program starts.
inline constexpr std::string_view launchDisabled = "Disabled in file; live overrides unknown";
inline constexpr std::string_view launchRunAtLoad = "Configured to run when loaded";
inline constexpr std::string_view launchUnknown = "Configured service; trigger or enabled state unknown";

// What a launch file says about keeping its program running.
inline constexpr std::string_view keepAliveAlways = "Configured to stay running";
inline constexpr std::string_view keepAliveConditional = "Conditional keep-alive";
inline constexpr std::string_view keepAliveNone = "No unconditional keep-alive found";

// The cues an application's row carries.
inline constexpr std::string_view cueStartupFile = "Startup file";
inline constexpr std::string_view cueMayRequestPrefix = "May request: ";

// The usage-description keys of an information property list and the privacy area each declares, in the
// order they are looked up.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> usageDescriptionAreas{{
    {"NSCameraUsageDescription", "Camera"},
    {"NSMicrophoneUsageDescription", "Microphone"},
    {"NSAppleEventsUsageDescription", "Automation"},
    {"NSLocationUsageDescription", "Location"},
    {"NSLocationWhenInUseUsageDescription", "Location"},
    {"NSContactsUsageDescription", "Contacts"},
    {"NSCalendarsUsageDescription", "Calendars"},
    {"NSRemindersUsageDescription", "Reminders"},
    {"NSPhotoLibraryUsageDescription", "Photos"},
}};

} // namespace pv::app_access_texts
