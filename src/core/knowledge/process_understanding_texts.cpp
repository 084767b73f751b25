/*
 * Derives a process's times and descriptive texts from its identity, its path and a reference
 * time, keeping nothing between calls. The running time is built on the start date and the
 * explanation on the catalogue description, so each condition for having no answer is decided in
 * one place. The explanation returns at its first matching rule, which makes the order of the
 * rules part of the result.
 */
#include "knowledge/process_understanding_texts.hpp"

#include "common/text.hpp"
#include "process/process_catalog.hpp"
#include "process/process_understanding.hpp"

#include <array>
#include <cmath>

namespace pv {
namespace {

// "/sbin/" is deliberately absent: there the name alone says too little about the service.
constexpr std::string_view helperNote =
    ". It may be the app itself or one of its helpers. Quit the app normally before stopping individual helpers.";

constexpr std::array<std::string_view, 3> serviceDirectories = {"/System/", "/usr/libexec/", "/usr/sbin/"};

// The last path component without its final extension ("/Applications/Mail.app" gives "Mail").
std::string bundleDisplayName(std::string_view bundlePath) {
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole text is kept as the
    // name.
    std::string_view name = bundlePath.substr(bundlePath.rfind('/') + 1);
    const auto dot = name.rfind('.');
    // A dot at position 0 is not an extension, so ".app" stays whole instead of becoming empty.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

} // namespace

std::optional<Date> ProcessUnderstandingTexts::startDate(const ProcessIdentity& identity, Date reference) {
    const double referenceUnix = reference.unixSeconds();
    // The finite check has to come before the comparison below: comparing with NaN is false, so a
    // NaN reference would pass as later than any start.
    if (identity.started == 0 || !std::isfinite(referenceUnix)) return std::nullopt;
    // Microseconds to seconds: 1'700'000'000'500'000 becomes 1'700'000'000.5.
    const double startUnix = static_cast<double>(identity.started) / 1'000'000.0;
    if (startUnix > referenceUnix) return std::nullopt;
    return Date::fromUnix(startUnix);
}

std::optional<double> ProcessUnderstandingTexts::duration(const ProcessIdentity& identity, Date reference) {
    const auto start = startDate(identity, reference);
    if (!start) return std::nullopt;
    return std::max(0.0, reference.since(*start));
}

std::optional<std::string> ProcessUnderstandingTexts::catalogDescription(std::string_view executable) {
    const auto entry = ProcessCatalog::match(executable);
    if (!entry) return std::nullopt;
    std::string text;
    text.append(entry->category).append(": ").append(entry->role).append(" Source: ");
    text.append(entry->source()).append(".");
    return text;
}

std::string ProcessUnderstandingTexts::explanation(const LiveProcess& process) {
    const std::string& executable = process.executable();
    if (auto description = catalogDescription(executable))
        return *description + std::string(catalogMatchNote);
    if (const auto bundle = ProcessUnderstanding::appPath(executable)) {
        return "Located inside " + text::shownText(bundleDisplayName(*bundle)) + std::string(helperNote);
    }
    // An application the desktop started: its processes share the unit named after its desktop entry.
    if (process.appPath()) return "Started by the desktop as " + process.appDisplayName() + std::string(helperNote);
    // Each prefix ends in a slash, so "/usr/sbin/cupsd" matches and "/usr/sbin-old/cupsd" does
    // not.
    for (const auto prefix : serviceDirectories)
        if (executable.starts_with(prefix)) return std::string(serviceDirectoryText);
    if (const auto& label = process.agent()) {
        return "Executable-name match for " + *label +
               ", a local coding agent. This is a classification hint, not verified publisher identity or "
               "conversation activity.";
    }
    return std::string(unknownOwnershipText);
}

} // namespace pv
